/*
 * Carries customer requests and records between the API and internal layers, relying on the types
 * being the same or implicitly convertible. Only the page reply is rebuilt field by field.
 */
#include "internal/transformer/customer_transformer.h"

namespace korvel::transformer {

models::CreateCustomerRequest CreateCustomerRequestToModel(
    const contract::CreateCustomerRequest& r) {
  return r;
}

models::UpdateCustomerRequest UpdateCustomerRequestToModel(
    const contract::UpdateCustomerRequest& r) {
  return r;
}

models::ListCustomersQuery ListCustomersRequestToModel(const contract::ListCustomersRequest& r) {
  return r;
}

contract::CustomerResponse CustomerResponseToContract(const models::CustomerResponse& r) {
  return r;
}

contract::PaginatedCustomerResponse PaginatedCustomerResponseToContract(
    const models::PaginatedResponse& page) {
  contract::PaginatedCustomerResponse out;
  out.data.reserve(page.data.size());
  // An empty page gives an empty list, while the totals below are still copied from the pagination
  // record.
  for (const auto& c : page.data) out.data.push_back(CustomerResponseToContract(c));
  out.total_count = page.pagination.total;
  out.page = page.pagination.page;
  out.limit = page.pagination.limit;
  out.total_pages = page.pagination.total_pages;
  return out;
}

}  // namespace korvel::transformer
