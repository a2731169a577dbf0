#pragma once

#include <cstdint>
#include <memory>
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

using CustomerListFilter = entities::CustomerListFilter;

// The order of a customer list: a sort column and its direction.
struct CustomerOrder {
  CustomerSortField field = CustomerSortField::kNone;  // kNone: newest first
  bool descending = false;
};

struct CustomerPage {
  std::vector<entities::Customer> customers;
  int64_t total_count = 0;
};

// The statements of the `customers` table. Every operation runs on the executor it is given
// (the pool, or an open transaction); a missing row is the "record not found" error.
class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;
  // Inserts the customer; id, times and the stored metadata are filled in on `customer`.
  virtual Status Create(db::Executor& ex, entities::Customer& customer) const = 0;
  virtual Result<entities::Customer> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Result<entities::Customer> GetByIDAndOrganization(
      db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  virtual Result<entities::Customer> GetByEmail(db::Executor& ex, const std::string& email,
                                                const util::Uuid& organization_id) const = 0;
  virtual Result<entities::Customer> GetDefaultCustomer(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  // Counts the matching rows, then reads one page of them.
  virtual Result<CustomerPage> List(db::Executor& ex, const CustomerListFilter& filter,
                                    CustomerOrder order, int64_t limit, int64_t offset) const = 0;
  // Writes every column of the row (updated_at takes the current time).
  virtual Status Update(db::Executor& ex, entities::Customer& customer) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // Run in a transaction, which it serialises per organization: clears the organization's
  // default and makes `customer_id` the default. A customer that is gone by then fails with
  // "record not found" (roll the transaction back: nothing changes).
  virtual Status SetAsDefault(db::Executor& tx, const util::Uuid& customer_id,
                              const util::Uuid& organization_id) const = 0;
  // Run in a transaction, which it serialises per organization: inserts the "Walk In
  // Customer" as the organization's default, unless a default appeared meanwhile, in which
  // case that one is returned.
  virtual Result<entities::Customer> CreateDefaultCustomer(
      db::Executor& tx, const util::Uuid& organization_id) const = 0;
};

std::unique_ptr<CustomerRepository> NewCustomerRepository();

}  // namespace korvel::repository
