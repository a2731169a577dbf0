#pragma once

#include <cstdint>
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

// Statements of the table `organizations`. A missing row is the "record not found" error.
// Lists come in the order created_at, then id.
class OrganizationRepository {
 public:
  virtual ~OrganizationRepository() = default;

  virtual Result<entities::Organization> Create(entities::Organization organization) const = 0;
  // The same inside a transaction of the caller (onboarding).
  virtual Result<entities::Organization> Create(db::Executor& ex,
                                                entities::Organization organization) const = 0;
  virtual Result<entities::Organization> GetByID(const util::Uuid& id) const = 0;
  // Exact match of the address.
  virtual Result<entities::Organization> GetByEmail(std::string_view email) const = 0;
  // Writes every column; updated_at is refreshed.
  virtual Result<entities::Organization> Update(entities::Organization organization) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  virtual Result<OrganizationPage> List(const OrganizationFilter& filter, int64_t limit,
                                        int64_t offset) const = 0;
};

class OrganizationRepositoryImpl final : public OrganizationRepository {
 public:
  explicit OrganizationRepositoryImpl(db::Executor& database) : db_(database) {}

  Result<entities::Organization> Create(entities::Organization organization) const override;
  Result<entities::Organization> Create(db::Executor& ex,
                                        entities::Organization organization) const override;
  Result<entities::Organization> GetByID(const util::Uuid& id) const override;
  Result<entities::Organization> GetByEmail(std::string_view email) const override;
  Result<entities::Organization> Update(entities::Organization organization) const override;
  Status Delete(const util::Uuid& id) const override;
  Result<OrganizationPage> List(const OrganizationFilter& filter, int64_t limit,
                                int64_t offset) const override;

 private:
  db::Executor& db_;
};

}  // namespace korvel::repository
