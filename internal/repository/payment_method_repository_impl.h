/*
 * Declares the concrete payment method repository. It declares no data members, so calls share
 * nothing through the object, and the executor given to each decides whether it joins an open
 * transaction.
 */
#pragma once

#include "internal/repository/payment_method_repository.h"

namespace korvel::repository {

class PaymentMethodRepositoryImpl final : public PaymentMethodRepository {
 public:
  // Create and Update change `method` in place; the caller sees the new field values in its own
  // object.
  Status Create(db::Executor& ex, entities::PaymentMethod& method) const override;
  Result<entities::PaymentMethod> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Status Update(db::Executor& ex, entities::PaymentMethod& method) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::PaymentMethod>, int64_t>> List(
      db::Executor& ex, const PaymentMethodFilters& filters, int64_t limit,
      int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const PaymentMethodFilters& filters) const override;
  // Pass nullopt when checking a name for a new method, and the method's own id when renaming, so
  // that it does not collide with itself.
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& excluded_id) const override;
};

}  // namespace korvel::repository
