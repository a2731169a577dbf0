#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/organization.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Conditions of the organization list, joined by AND; an unset one matches every row. Both
// compare the whole column value.
struct OrganizationFilter {
  std::optional<std::string> plan_type;
  std::optional<std::string> name;
};

struct OrganizationPage {
  std::vector<entities::Organization> organizations;
  int64_t total = 0;  // all rows matching the filter
};

// Statements of the table `organizations`, each run on the executor given (the pool or an open
// transaction). A missing row is the "record not found" error. Lists come in the order
// created_at, then id.
class OrganizationRepository {
 public:
  virtual ~OrganizationRepository() = default;

  virtual Result<entities::Organization> Create(db::Executor& ex,
                                                entities::Organization organization) const = 0;
  virtual Result<entities::Organization> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // Exact match of the address.
  virtual Result<entities::Organization> GetByEmail(db::Executor& ex,
                                                    std::string_view email) const = 0;
  // Writes every column; updated_at is refreshed.
  virtual Result<entities::Organization> Update(db::Executor& ex,
                                                entities::Organization organization) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Result<OrganizationPage> List(db::Executor& ex, const OrganizationFilter& filter,
                                        int64_t limit, int64_t offset) const = 0;
};

std::unique_ptr<OrganizationRepository> NewOrganizationRepository();

}  // namespace korvel::repository
