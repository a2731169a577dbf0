/*
 * Declares the crossings between the API and internal customer records, requests inward and
 * replies outward. They return by value, so a result stays valid after its argument is gone.
 */
#pragma once

#include "internal/contract/customer.h"
#include "internal/models/customer.h"

namespace korvel::transformer {

models::CreateCustomerRequest CreateCustomerRequestToModel(
    const contract::CreateCustomerRequest& r);
models::UpdateCustomerRequest UpdateCustomerRequestToModel(
    const contract::UpdateCustomerRequest& r);
models::ListCustomersQuery ListCustomersRequestToModel(const contract::ListCustomersRequest& r);
contract::CustomerResponse CustomerResponseToContract(const models::CustomerResponse& r);
// Flattens the page record into the list reply.
contract::PaginatedCustomerResponse PaginatedCustomerResponseToContract(
    const models::PaginatedResponse& page);

}  // namespace korvel::transformer
