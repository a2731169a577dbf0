/*
 * Declares the concrete customer processor, which works through a customer repository and a
 * database handle passed in at construction. These two references are its whole state, so the
 * const methods carry nothing over from one call to the next.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/customer_processor.h"
#include "internal/repository/customer_repository.h"

namespace korvel::processor {

class CustomerProcessorImpl final : public CustomerProcessor {
 public:
  // Stores references and takes no ownership: the repository and the database must both outlive
  // the processor.
  CustomerProcessorImpl(const repository::CustomerRepository& repo, db::Database& database)
      : repo_(repo), db_(database) {}

  Result<models::CustomerResponse> CreateCustomer(const models::CreateCustomerRequest& req,
                                                  const util::Uuid& organization_id) const override;
  Result<models::CustomerResponse> GetCustomer(const util::Uuid& id,
                                               const util::Uuid& organization_id) const override;
  Result<models::PaginatedResponse> ListCustomers(const models::ListCustomersQuery& query,
                                                  const util::Uuid& organization_id) const override;
  Result<models::CustomerResponse> UpdateCustomer(
      const util::Uuid& id, const util::Uuid& organization_id,
      const models::UpdateCustomerRequest& req) const override;
  Status DeleteCustomer(const util::Uuid& id, const util::Uuid& organization_id) const override;
  Result<models::CustomerResponse> SetDefaultCustomer(
      const util::Uuid& id, const util::Uuid& organization_id) const override;
  Result<models::CustomerResponse> GetDefaultCustomer(
      const util::Uuid& organization_id) const override;
  Result<models::CustomerResponse> EnsureDefaultCustomer(
      const util::Uuid& organization_id) const override;

 private:
  // The organization's customer, or "customer not found: " and the lookup's failure.
  Result<entities::Customer> LoadOwned(const util::Uuid& id,
                                       const util::Uuid& organization_id) const;

  // Reached through a const reference, so the repository's const methods are the ones available
  // here.
  const repository::CustomerRepository& repo_;
  // Non-const on purpose of use: a const method can still call non-const members of the database,
  // because constness does not pass through a reference member.
  db::Database& db_;
};

}  // namespace korvel::processor
