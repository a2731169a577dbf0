#include "internal/mappers/category_mapper.h"

namespace korvel::mappers {

models::CategoryResponse CategoryEntityToResponse(const entities::Category& category) {
  models::CategoryResponse out;
  out.id = category.id;
  out.organization_id = category.organization_id;
  out.name = category.name;
  out.description = category.description;
  out.is_active = true;
  out.created_at = category.created_at;
  out.updated_at = category.updated_at;
  if (const auto& metadata = category.metadata.Value(); metadata && metadata->is_object()) {
    if (auto it = metadata->find("image_url"); it != metadata->end() && it->is_string()) {
      out.image_url = it->get<std::string>();
    }
    if (auto it = metadata->find("sort_order"); it != metadata->end() && it->is_number()) {
      out.sort_order = it->get<int64_t>();
    }
  }
  return out;
}

}  // namespace korvel::mappers
