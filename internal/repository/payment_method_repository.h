#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/payment_method.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

using PaymentMethodFilters = entities::PaymentMethodListFilter;

// Statements over the table `payment_methods`. Every operation runs on the executor it is
// given (the pool, or an open transaction).
class PaymentMethodRepository {
 public:
  virtual ~PaymentMethodRepository() = default;
  // Inserts the row; id and times are filled in on `method`.
  virtual Status Create(db::Executor& ex, entities::PaymentMethod& method) const = 0;
  virtual Result<entities::PaymentMethod> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  // Writes every column of the row (updated_at takes the current time).
  virtual Status Update(db::Executor& ex, entities::PaymentMethod& method) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // One page under the filters (creation order) and the count of all matching rows.
  virtual Result<std::pair<std::vector<entities::PaymentMethod>, int64_t>> List(
      db::Executor& ex, const PaymentMethodFilters& filters, int64_t limit,
      int64_t offset) const = 0;
  virtual Result<int64_t> Count(db::Executor& ex, const PaymentMethodFilters& filters) const = 0;
  // Whether the organization has a method of exactly that name, other than `excluded_id`.
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& excluded_id) const = 0;
};

std::unique_ptr<PaymentMethodRepository> NewPaymentMethodRepository();

}  // namespace korvel::repository
