#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/customer.h"

namespace korvel::models {

// The internal customer records are field-for-field copies of the API records, so the same
// types serve both layers.
using CreateCustomerRequest = contract::CreateCustomerRequest;
using UpdateCustomerRequest = contract::UpdateCustomerRequest;
using ListCustomersQuery = contract::ListCustomersRequest;
using CustomerResponse = contract::CustomerResponse;

// One page of customers with its paging figures.
using PaginatedResponse = contract::PaginatedCustomerResponse;

}  // namespace korvel::models
