#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/payment_method.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The conditions of a payment-method list. The organization is always set; the other keys
// narrow the list only when given. `search` matches name or processor (ILIKE, the text
// wrapped in "%").
struct PaymentMethodFilters {
  util::Uuid organization_id;
  std::optional<std::string> type;
  std::optional<bool> is_active;
  std::optional<std::string> search;
};

class PaymentMethodRepository {
 public:
  virtual ~PaymentMethodRepository() = default;
  // Inserts the row; id and times are filled in on `method`.
  virtual Status Create(entities::PaymentMethod& method) const = 0;
  virtual Result<entities::PaymentMethod> GetByID(const util::Uuid& id) const = 0;
  virtual Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(
      const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(
      const util::Uuid& organization_id) const = 0;
  // Writes every column of the row (updated_at takes the current time).
  virtual Status Update(entities::PaymentMethod& method) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  // One page under the filters and the total count of matching rows.
  virtual Result<std::vector<entities::PaymentMethod>> List(const PaymentMethodFilters& filters,
                                                            int64_t limit, int64_t offset,
                                                            int64_t& total) const = 0;
  virtual Result<int64_t> Count(const PaymentMethodFilters& filters) const = 0;
  virtual Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                                    const std::optional<util::Uuid>& excluded_id) const = 0;
};

class PaymentMethodRepositoryImpl final : public PaymentMethodRepository {
 public:
  explicit PaymentMethodRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(entities::PaymentMethod& method) const override;
  Result<entities::PaymentMethod> GetByID(const util::Uuid& id) const override;
  Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(
      const util::Uuid& organization_id) const override;
  Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(
      const util::Uuid& organization_id) const override;
  Status Update(entities::PaymentMethod& method) const override;
  Status Delete(const util::Uuid& id) const override;
  Result<std::vector<entities::PaymentMethod>> List(const PaymentMethodFilters& filters,
                                                    int64_t limit, int64_t offset,
                                                    int64_t& total) const override;
  Result<int64_t> Count(const PaymentMethodFilters& filters) const override;
  Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                            const std::optional<util::Uuid>& excluded_id) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
