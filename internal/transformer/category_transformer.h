#pragma once

#include "internal/contract/category.h"
#include "internal/models/category.h"
#include "internal/util/uuid.h"

namespace korvel::transformer {

// Name and description from the body; no image URL, sort order 0. The body's business type
// and metadata are not carried over.
models::CreateCategoryRequest CreateCategoryRequestToModel(
    const util::Uuid& organization_id, const contract::CreateCategoryRequest& req);
// Only name and description are carried over.
models::UpdateCategoryRequest UpdateCategoryRequestToModel(
    const contract::UpdateCategoryRequest& req);
// Every reply shows business type "restaurant" and an empty metadata object.
contract::CategoryResponse CategoryModelResponseToResponse(const models::CategoryResponse& res);

}  // namespace korvel::transformer
