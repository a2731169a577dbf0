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
#include "internal/entities/order.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;

// A customer of an organization; one of them may be the default (walk-in) customer.
struct Customer {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  bool is_default = false;
  bool is_active = false;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::vector<entities::Order> Orders;

  static constexpr const char* TableName() { return "customers"; }

  // The columns in table order, also the keys of its reply (see internal/util/fields.h):
  // email, phone and address are left out of the reply when absent.
  static constexpr auto Fields() {
    using R = Customer;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("name", &R::name),
        fields::Both("email", &R::email).OmitEmpty(),
        fields::Both("phone", &R::phone).OmitEmpty(),
        fields::Both("address", &R::address).OmitEmpty(),
        fields::Both("is_default", &R::is_default),
        fields::Both("is_active", &R::is_active),
        fields::Both("metadata", &R::metadata).AbsentAsNull(),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;
  nlohmann::ordered_json ToJson() const { return fields::ToJson(*this); }

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Customer> FromRow(const pqxx::row& row) { return db::ReadRow<Customer>(row); }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

// The conditions of a customer list; each given filter narrows it (joined by AND).
struct CustomerListFilter {
  util::Uuid organization_id;
  std::string search;  // in name, e-mail or phone, ignoring case; empty: no search
  std::optional<bool> is_active;
  std::optional<bool> is_default;
};

inline const std::string Customer::kColumns = db::ColumnList<Customer>();

}  // namespace korvel::entities
