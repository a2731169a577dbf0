/*
 * Declares the customer operations as an abstract interface plus a factory, so callers work
 * through the interface and need not know the implementing class. The operations are const and
 * return a Result or a Status, so a failure comes back as a value the caller has to check.
 */
#pragma once

#include <memory>

#include "internal/db/postgres.h"
#include "internal/models/customer.h"
#include "internal/repository/customer_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Business rules of customers, each confined to `organization_id`, the caller's organization.
class CustomerProcessor {
 public:
  // The factory hands out a pointer to this base, so the destructor has to be virtual for the
  // implementation's own destructor to run.
  virtual ~CustomerProcessor() = default;
  virtual Result<models::CustomerResponse> CreateCustomer(
      const models::CreateCustomerRequest& req, const util::Uuid& organization_id) const = 0;
  virtual Result<models::CustomerResponse> GetCustomer(const util::Uuid& id,
                                                       const util::Uuid& organization_id) const = 0;
  virtual Result<models::PaginatedResponse> ListCustomers(
      const models::ListCustomersQuery& query, const util::Uuid& organization_id) const = 0;
  virtual Result<models::CustomerResponse> UpdateCustomer(
      const util::Uuid& id, const util::Uuid& organization_id,
      const models::UpdateCustomerRequest& req) const = 0;
  virtual Status DeleteCustomer(const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  virtual Result<models::CustomerResponse> SetDefaultCustomer(
      const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  virtual Result<models::CustomerResponse> GetDefaultCustomer(
      const util::Uuid& organization_id) const = 0;
  // The organization's default customer, created as the walk-in customer when there is none.
  virtual Result<models::CustomerResponse> EnsureDefaultCustomer(
      const util::Uuid& organization_id) const = 0;
};

// The caller owns the returned object; the repository and the database are passed by reference and
// stay owned elsewhere.
std::unique_ptr<CustomerProcessor> NewCustomerProcessor(const repository::CustomerRepository& repo,
                                                        db::Database& database);

}  // namespace korvel::processor
