/*
 * Turns one stored key and value of an outlet into its API reply; the value is neither parsed nor
 * checked here.
 */
#include "internal/mappers/outlet_setting_mapper.h"

namespace korvel::mappers {

models::OutletSettingResponse OutletSettingEntityToResponse(const entities::OutletSetting& s) {
  models::OutletSettingResponse out;
  out.id = s.id;
  out.outlet_id = s.outlet_id;
  out.key = s.key;
  out.value = s.value;
  out.created_at = s.created_at;
  out.updated_at = s.updated_at;
  return out;
}

}  // namespace korvel::mappers
