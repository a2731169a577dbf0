/*
 * Declares the concrete operations on customer rows as a final class with no data members and only
 * const methods. Nothing is remembered between calls: what one call leaves for the next is in the
 * database or in the `customer` object the caller passes by reference. The executor arrives with
 * each call, so the caller decides which calls share a transaction.
 */
#pragma once

#include "internal/repository/customer_repository.h"

namespace korvel::repository {

class CustomerRepositoryImpl final : public CustomerRepository {
 public:
  Status Create(db::Executor& ex, entities::Customer& customer) const override;
  Result<entities::Customer> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  // The customer id precedes the organization id here, whereas the file repository takes the
  // organization first. Both are util::Uuid, so swapped arguments still compile.
  Result<entities::Customer> GetByIDAndOrganization(
      db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id) const override;
  Result<entities::Customer> GetByEmail(db::Executor& ex, const std::string& email,
                                        const util::Uuid& organization_id) const override;
  Result<entities::Customer> GetDefaultCustomer(db::Executor& ex,
                                                const util::Uuid& organization_id) const override;
  Result<CustomerPage> List(db::Executor& ex, const CustomerListFilter& filter, CustomerOrder order,
                            int64_t limit, int64_t offset) const override;
  Status Update(db::Executor& ex, entities::Customer& customer) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status SetAsDefault(db::Executor& tx, const util::Uuid& customer_id,
                      const util::Uuid& organization_id) const override;
  Result<entities::Customer> CreateDefaultCustomer(
      db::Executor& tx, const util::Uuid& organization_id) const override;
};

}  // namespace korvel::repository
