#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/outlet.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The conditions of an outlet list. Each given field narrows the list by equality on the
// column of the same name; the columns are fixed, never taken from request text.
struct OutletFilter {
  std::optional<util::Uuid> organization_id;
  std::optional<std::string> name;
  std::optional<std::string> currency;
  std::optional<bool> is_active;
};

// One page of outlets and the number of rows matching the conditions.
struct OutletPage {
  std::vector<entities::Outlet> outlets;
  int64_t total = 0;
};

// Statements of the table `outlets`, each run on the executor given (the pool or an open
// transaction). Lists come in the order created_at, then id.
class OutletRepository {
 public:
  virtual ~OutletRepository() = default;

  // Inserts the row (creation hook and insert defaults applied) and returns it as stored.
  virtual Result<entities::Outlet> Create(db::Executor& ex, entities::Outlet outlet) const = 0;
  // The row with this id, or the "record not found" error.
  virtual Result<entities::Outlet> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // As GetByID, with the outlet's orders loaded into `Orders`.
  virtual Result<entities::Outlet> GetWithOrders(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Result<std::vector<entities::Outlet>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  virtual Result<OutletPage> GetByOrganizationIDWithPagination(db::Executor& ex,
                                                               const util::Uuid& organization_id,
                                                               int64_t limit,
                                                               int64_t offset) const = 0;
  // Writes every column of the row; updated_at is refreshed. A missing row gives "record not
  // found".
  virtual Result<entities::Outlet> Update(db::Executor& ex, entities::Outlet outlet) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // Sets is_active (and updated_at) alone.
  virtual Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id, bool active) const = 0;
  virtual Result<OutletPage> List(db::Executor& ex, const OutletFilter& filter, int64_t limit,
                                  int64_t offset) const = 0;
  virtual Result<int64_t> Count(db::Executor& ex, const OutletFilter& filter) const = 0;
};

std::unique_ptr<OutletRepository> NewOutletRepository();

}  // namespace korvel::repository
