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

struct Pagination {
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total = 0;
  int64_t total_pages = 0;
};

// One page of customers with its paging block.
struct PaginatedResponse {
  std::vector<CustomerResponse> data;
  Pagination pagination;
};

}  // namespace korvel::models
