#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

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

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, organization_id, name, description, business_type, metadata, created_at, updated_at
  static constexpr const char* kColumns =
      "id, organization_id, name, description, business_type, metadata, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Category> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (business_type); booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
