#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/category.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The conditions of the category list; each given filter narrows it (joined by AND).
struct CategoryListFilter {
  util::Uuid organization_id;
  std::optional<std::string> business_type;
  std::optional<std::string> search;  // matched anywhere in name or description, ignoring case
};

// Statements over the table `categories`. Every lookup by organization, business type or name
// takes the organization id and filters by it, so no caller can read another organization's
// categories through them.
class CategoryRepository {
 public:
  virtual ~CategoryRepository() = default;

  // Inserts the record; id, times and defaults are filled in place from the stored row.
  virtual Status Create(entities::Category& category) const = 0;
  // The row with that id, or the "record not found" error.
  virtual Result<entities::Category> GetByID(const util::Uuid& id) const = 0;
  // All categories of the organization, in creation order.
  virtual Result<std::vector<entities::Category>> GetByOrganization(
      const util::Uuid& organization_id) const = 0;
  // The organization's categories of that business type, in creation order.
  virtual Result<std::vector<entities::Category>> GetByBusinessType(
      const util::Uuid& organization_id, const std::string& business_type) const = 0;
  // The organization's category of exactly that name, or the "record not found" error.
  virtual Result<entities::Category> GetByName(const util::Uuid& organization_id,
                                               const std::string& name) const = 0;
  // The number of products (active or not) in the category.
  virtual Result<int64_t> CountProducts(const util::Uuid& id) const = 0;
  // Whether the organization has a category of exactly that name, other than `exclude_id`.
  virtual Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Saves every column of the record; `updated_at` is refreshed in place.
  virtual Status Update(entities::Category& category) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id) and the count of all matching rows.
  virtual Result<std::pair<std::vector<entities::Category>, int64_t>> List(
      const CategoryListFilter& filter, int64_t limit, int64_t offset) const = 0;
  // The number of rows List matches for the same filter, without paging.
  virtual Result<int64_t> Count(const CategoryListFilter& filter) const = 0;
};

class CategoryRepositoryImpl final : public CategoryRepository {
 public:
  explicit CategoryRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(entities::Category& category) const override;
  Result<entities::Category> GetByID(const util::Uuid& id) const override;
  Result<std::vector<entities::Category>> GetByOrganization(
      const util::Uuid& organization_id) const override;
  Result<std::vector<entities::Category>> GetByBusinessType(
      const util::Uuid& organization_id, const std::string& business_type) const override;
  Result<entities::Category> GetByName(const util::Uuid& organization_id,
                                       const std::string& name) const override;
  Result<int64_t> CountProducts(const util::Uuid& id) const override;
  Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Status Update(entities::Category& category) const override;
  Status Delete(const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::Category>, int64_t>> List(const CategoryListFilter& filter,
                                                                   int64_t limit,
                                                                   int64_t offset) const override;
  Result<int64_t> Count(const CategoryListFilter& filter) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
