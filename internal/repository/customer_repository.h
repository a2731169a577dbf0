#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/customer.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Name of the unique index that keeps an e-mail address once per organization.
inline constexpr const char* kCustomerEmailIndex = "uq_customers_organization_email";

// The sort columns a customer list accepts; anything else is refused before it gets here.
enum class CustomerSortField { kNone, kName, kEmail, kCreatedAt, kUpdatedAt };

struct CustomerListParams {
  util::Uuid organization_id;
  int64_t offset = 0;
  int64_t limit = 10;
  std::string search;  // empty: no search
  std::optional<bool> is_active;
  std::optional<bool> is_default;
  CustomerSortField sort_field = CustomerSortField::kNone;  // kNone: newest first
  bool descending = false;
};

struct CustomerPage {
  std::vector<entities::Customer> customers;
  int64_t total_count = 0;
};

// The statements of the `customers` table. A missing row is the "record not found" error.
class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;
  // Inserts the customer; id, times and the stored metadata are filled in on `customer`.
  virtual Status Create(entities::Customer& customer) const = 0;
  virtual Result<entities::Customer> GetByID(const util::Uuid& id) const = 0;
  virtual Result<entities::Customer> GetByIDAndOrganization(
      const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  virtual Result<entities::Customer> GetByEmail(const std::string& email,
                                                const util::Uuid& organization_id) const = 0;
  virtual Result<entities::Customer> GetDefaultCustomer(
      const util::Uuid& organization_id) const = 0;
  // Counts the matching rows, then reads one page of them.
  virtual Result<CustomerPage> List(const CustomerListParams& params) const = 0;
  // Writes every column of the row (updated_at takes the current time).
  virtual Status Update(entities::Customer& customer) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  // In one transaction, serialised per organization: clears the organization's default and
  // makes `customer_id` the default. A customer that is gone by then fails with
  // "record not found" and nothing changes.
  virtual Status SetAsDefault(const util::Uuid& customer_id,
                              const util::Uuid& organization_id) const = 0;
  // Inserts the "Walk In Customer" as the organization's default, unless a default appeared
  // meanwhile, in which case that one is returned.
  virtual Result<entities::Customer> CreateDefaultCustomer(
      const util::Uuid& organization_id) const = 0;
};

class CustomerRepositoryImpl final : public CustomerRepository {
 public:
  explicit CustomerRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(entities::Customer& customer) const override;
  Result<entities::Customer> GetByID(const util::Uuid& id) const override;
  Result<entities::Customer> GetByIDAndOrganization(
      const util::Uuid& id, const util::Uuid& organization_id) const override;
  Result<entities::Customer> GetByEmail(const std::string& email,
                                        const util::Uuid& organization_id) const override;
  Result<entities::Customer> GetDefaultCustomer(const util::Uuid& organization_id) const override;
  Result<CustomerPage> List(const CustomerListParams& params) const override;
  Status Update(entities::Customer& customer) const override;
  Status Delete(const util::Uuid& id) const override;
  Status SetAsDefault(const util::Uuid& customer_id,
                      const util::Uuid& organization_id) const override;
  Result<entities::Customer> CreateDefaultCustomer(
      const util::Uuid& organization_id) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
