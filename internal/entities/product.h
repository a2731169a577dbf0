#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "internal/entities/inventory.h"
#include "internal/entities/json_types.h"
#include "internal/entities/order_item.h"
#include "internal/entities/product_variant.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Category;
struct Organization;

// A catalog product of an organization.
struct Product {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid category_id;
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  double cost = 0;
  std::string business_type;
  std::optional<std::string> image_url;
  std::string printer_type;
  Metadata metadata;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Category> Category;
  std::vector<entities::ProductVariant> ProductVariants;
  std::vector<entities::Inventory> Inventory;
  std::vector<entities::OrderItem> OrderItems;

  static constexpr const char* TableName() { return "products"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, organization_id, category_id, sku, name, description, price, cost, business_type,
  //   image_url, printer_type, metadata, is_active, created_at, updated_at
  static constexpr const char* kColumns =
      "id, organization_id, category_id, sku, name, description, price, cost, business_type, "
      "image_url, printer_type, metadata, is_active, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Product> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (business_type, printer_type); booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
