/*
 * Maps category create and update bodies to internal requests, and internal category records to
 * API replies. Fields that the internal side does not supply are filled with fixed values in the
 * reply.
 */
#include "internal/transformer/category_transformer.h"

#include "internal/constants/enums.h"

namespace korvel::transformer {

models::CreateCategoryRequest CreateCategoryRequestToModel(
    const util::Uuid& organization_id, const contract::CreateCategoryRequest& req) {
  models::CreateCategoryRequest out;
  out.organization_id = organization_id;
  out.name = req.name;
  out.description = req.description;
  // The body's fields read here include no position, so each new category starts with sort order
  // 0.
  out.sort_order = 0;
  return out;
}

models::UpdateCategoryRequest UpdateCategoryRequestToModel(
    const contract::UpdateCategoryRequest& req) {
  models::UpdateCategoryRequest out;
  out.name = req.name;
  out.description = req.description;
  return out;
}

contract::CategoryResponse CategoryModelResponseToResponse(const models::CategoryResponse& res) {
  contract::CategoryResponse out;
  out.id = res.id;
  out.organization_id = res.organization_id;
  out.name = res.name;
  out.description = res.description;
  out.business_type = constants::kBusinessTypeRestaurant;
  // An explicit empty object is written as {}; a default-constructed Json would be null.
  out.metadata = contract::Json::object();
  out.created_at = res.created_at;
  out.updated_at = res.updated_at;
  return out;
}

}  // namespace korvel::transformer
