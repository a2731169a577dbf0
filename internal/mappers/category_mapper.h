#pragma once

#include "internal/entities/category.h"
#include "internal/models/category.h"

namespace korvel::mappers {

// Every category reply shows business type "restaurant" and an empty metadata object, whatever
// the stored row holds.
models::CategoryResponse CategoryShownAsRestaurant(const entities::Category& category);

}  // namespace korvel::mappers
