/*
 * Builds the category reply from a local copy, so the two overwritten fields never change the
 * caller's entity.
 */
#include "internal/mappers/category_mapper.h"

#include "internal/constants/enums.h"

namespace korvel::mappers {

models::CategoryResponse CategoryShownAsRestaurant(const entities::Category& category) {
  entities::Category shown = category;
  shown.business_type = constants::kBusinessTypeRestaurant;
  shown.metadata = entities::Metadata::Empty();
  return shown;
}

}  // namespace korvel::mappers
