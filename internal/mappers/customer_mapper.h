/*
 * Declares the conversion of stored customers to replies, for one row or for a list in its order.
 */
#pragma once

#include <vector>

#include "internal/entities/customer.h"
#include "internal/models/customer.h"

namespace korvel::mappers {

models::CustomerResponse CustomerEntityToResponse(const entities::Customer& c);
std::vector<models::CustomerResponse> CustomerEntitiesToResponses(
    const std::vector<entities::Customer>& customers);

}  // namespace korvel::mappers
