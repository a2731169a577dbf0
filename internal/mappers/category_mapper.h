#pragma once

#include "internal/entities/category.h"
#include "internal/models/category.h"

namespace korvel::mappers {

// The internal reply of a stored category: image URL and sort order come from `metadata`
// ("image_url" when it holds text, "sort_order" when it holds a number).
models::CategoryResponse CategoryEntityToResponse(const entities::Category& category);

}  // namespace korvel::mappers
