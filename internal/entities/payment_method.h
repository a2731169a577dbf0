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
#include "internal/entities/payment.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;

// A way of paying offered by an organization; `configuration` holds processor settings.
struct PaymentMethod {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  Metadata configuration;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::vector<entities::Payment> Payments;

  static constexpr const char* TableName() { return "payment_methods"; }

  // The columns in table order (see internal/util/fields.h). A reply leaves out an absent
  // processor and an absent or empty configuration.
  static constexpr auto Fields() {
    using R = PaymentMethod;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("name", &R::name),
        fields::Both("type", &R::type),
        fields::Both("processor", &R::processor).OmitEmpty(),
        fields::Both("configuration", &R::configuration).OmitEmpty(),
        fields::Both("is_active", &R::is_active),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<PaymentMethod> FromRow(const pqxx::row& row) {
    return db::ReadRow<PaymentMethod>(row);
  }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

// The conditions of a payment-method list. The organization is always set; the other keys
// narrow the list only when given. `search` matches name or processor, ignoring case.
struct PaymentMethodListFilter {
  util::Uuid organization_id;
  std::optional<std::string> type;
  std::optional<bool> is_active;
  std::optional<std::string> search;
};

inline const std::string PaymentMethod::kColumns = db::ColumnList<PaymentMethod>();

}  // namespace korvel::entities
