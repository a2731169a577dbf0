#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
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

  // The columns in table order, also the keys of its reply (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = Product;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("category_id", &R::category_id),
        fields::Both("sku", &R::sku),
        fields::Both("name", &R::name),
        fields::Both("description", &R::description),
        fields::Both("price", &R::price),
        fields::Both("cost", &R::cost),
        fields::Both("business_type", &R::business_type),
        fields::Both("image_url", &R::image_url),
        fields::Both("printer_type", &R::printer_type),
        fields::Both("metadata", &R::metadata),
        fields::Both("is_active", &R::is_active),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
        fields::Key("variants", &R::ProductVariants).OmitEmpty(),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;
  nlohmann::ordered_json ToJson() const { return fields::ToJson(*this); }

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Product> FromRow(const pqxx::row& row) { return db::ReadRow<Product>(row); }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (business_type, printer_type); booleans stay as held.
  void ApplyInsertDefaults();
};

// The conditions of a product list; each given filter narrows it (joined by AND).
struct ProductListFilter {
  util::Uuid organization_id;
  std::optional<util::Uuid> category_id;
  std::optional<std::string> business_type;
  std::optional<bool> is_active;
  std::optional<std::string> search;  // matched anywhere in name, description or SKU
  std::optional<double> price_min;
  std::optional<double> price_max;
};

inline const std::string Product::kColumns = db::ColumnList<Product>();

}  // namespace korvel::entities
