#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/entities/product.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;

// A product category of an organization.
struct Category {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> description;
  std::string business_type;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::vector<entities::Product> Products;

  static constexpr const char* TableName() { return "categories"; }
  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &Category::id),
        fields::Both("organization_id", &Category::organization_id),
        fields::Both("name", &Category::name),
        fields::Both("description", &Category::description),
        fields::Both("business_type", &Category::business_type),
        fields::Both("metadata", &Category::metadata),
        fields::Both("created_at", &Category::created_at),
        fields::Both("updated_at", &Category::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Category> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (business_type); booleans stay as held.
  void ApplyInsertDefaults();
};

// The conditions of a category list; each given filter narrows it (joined by AND).
struct CategoryListFilter {
  util::Uuid organization_id;
  std::optional<std::string> business_type;
  std::optional<std::string> search;  // matched anywhere in name or description, ignoring case
};

inline const std::string Category::kColumns = db::ColumnList<Category>();

inline Result<Category> Category::FromRow(const pqxx::row& row) {
  return db::ReadRow<Category>(row);
}

}  // namespace korvel::entities
