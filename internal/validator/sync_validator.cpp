/*
 * Refuses a sync request whose number of sales is out of range, or a sale whose fields break a
 * rule, with a message that names the field. ValidateBatch looks at the count alone; the contents
 * are judged by calling ValidateOrder on a sale. That method goes from the sale's own fields to
 * its lines and then its payments, through small helpers that stop at their first refusal. The
 * rule tables at the end repeat the bounds as text and take no part in the checks, so a changed
 * bound has to be changed in both places.
 */
#include "internal/validator/sync_validator.h"

#include <string>
#include <unordered_set>

#include "internal/constants/http_errors.h"
#include "internal/constants/sync_codes.h"
#include "internal/util/money.h"
#include "internal/util/time.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// The most units of one line, as for every other line of an order.
constexpr int64_t kMaxQuantity = 1'000'000;
// The columns' widths.
constexpr size_t kMaxOrderTypeBytes = 50;
constexpr size_t kMaxTableNumberBytes = 20;
constexpr size_t kMaxReceiptNumberBytes = 100;
constexpr size_t kMaxLineNotesBytes = 500;

// Gives the refusals of a single sale their shared code; ValidateBatch calls Refuse directly
// because its code differs.
std::unexpected<Error> Invalid(std::string message) {
  return Refuse(std::move(message), constants::kSyncInvalidOrder);
}

// An absent text passes, and so does an empty one. The size is in bytes: 20 two-byte UTF-8 letters
// take 40 and do not fit a limit of 20.
Status CheckText(const std::string& field, const std::optional<std::string>& text,
                 size_t max_bytes) {
  if (text && text->size() > max_bytes) {
    return Invalid(field + " cannot exceed " + std::to_string(max_bytes) + " characters");
  }
  return {};
}

// A money amount the sale brings: none, or zero or more and within a money column.
Status CheckAmount(const std::string& field, const std::optional<double>& amount) {
  if (!amount) return {};
  // The sign is judged on whole cents, the unit the column stores, not on the raw double.
  if (util::Cents(*amount) < 0) return Invalid(field + " cannot be negative");
  if (!util::FitsMoneyColumn(*amount)) return Invalid(field + " cannot exceed 99999999.99");
  return {};
}

// RFC 3339 with its offset: a time without one would be read in no particular zone.
bool HasZone(std::string_view text) {
  // A date and time to the second, such as 2024-05-01T10:00:00, fills exactly 19 characters, so a
  // text no longer than that has no room for an offset.
  if (text.size() <= 19) return false;
  const char last = text.back();
  if (last == 'Z' || last == 'z') return true;
  // The search starts after the seconds so that the hyphens of the date are not taken for a sign.
  // In 2024-05-01T10:00:00+07:00 it finds the plus at index 19; a fraction of a second only moves
  // the sign further right.
  const size_t sign = text.find_first_of("+-", 19);
  return sign != std::string_view::npos;
}

// The path, such as items[2], goes in front of the field name, so the message tells which line
// failed.
Status CheckLine(const contract::SyncOrderItemRequest& line, const std::string& path) {
  if (line.product_id.IsNil()) return Invalid(path + ".product_id is required");
  if (line.quantity < 1 || line.quantity > kMaxQuantity) {
    return Invalid(path + ".quantity must be between 1 and 1000000");
  }
  // CheckAmount lets an absent amount pass, so a missing price has to be refused before it. A
  // price of zero is accepted.
  if (!line.unit_price) return Invalid(path + ".unit_price is required");
  KORVEL_CHECK(CheckAmount(path + ".unit_price", line.unit_price));
  return CheckText(path + ".notes", line.notes, kMaxLineNotesBytes);
}

Status CheckPayment(const contract::SyncPaymentRequest& payment, const std::string& path) {
  if (payment.id.IsNil()) return Invalid(path + ".id is required");
  if (payment.payment_method_id.IsNil()) return Invalid(path + ".payment_method_id is required");
  // Unlike the optional amounts of a sale, a payment of zero cents is refused as well as a
  // negative one.
  if (util::Cents(payment.amount) <= 0) return Invalid(path + ".amount must be greater than zero");
  if (!util::FitsMoneyColumn(payment.amount)) {
    return Invalid(path + ".amount cannot exceed 99999999.99");
  }
  return {};
}

class SyncValidatorImpl final : public SyncValidator {
 public:
  Status ValidateBatch(const std::vector<contract::SyncOrderEntry>& entries) const override {
    // 1 and 100 sales pass, 0 and 101 do not. The message spells the limit out, so it has to
    // change together with kMaxSyncOrders.
    if (entries.empty() || entries.size() > kMaxSyncOrders) {
      return Refuse("orders must hold between 1 and 100 sales",
                    constants::kCodeSyncValidationFailed);
    }
    return {};
  }

  Status ValidateOrder(const contract::SyncOrderRequest& sale) const override {
    if (sale.outlet_id.IsNil()) return Invalid("outlet_id is required");
    if (sale.occurred_at.empty()) return Invalid("occurred_at is required");
    // HasZone only looks for a zone mark and would accept other malformed text; the parse then
    // refuses what is not a time.
    if (!HasZone(sale.occurred_at) || !util::ParseTimestamp(sale.occurred_at)) {
      return Invalid("occurred_at must be an RFC 3339 time with its offset");
    }
    KORVEL_CHECK(
        CheckText("offline_receipt_number", sale.offline_receipt_number, kMaxReceiptNumberBytes));
    KORVEL_CHECK(CheckText("order_type", sale.order_type, kMaxOrderTypeBytes));
    KORVEL_CHECK(CheckText("table_number", sale.table_number, kMaxTableNumberBytes));
    KORVEL_CHECK(CheckAmount("discount_amount", sale.discount_amount));
    KORVEL_CHECK(CheckAmount("tax_amount", sale.tax_amount));
    if (sale.items.empty()) return Invalid("items must hold at least one line");
    for (size_t i = 0; i < sale.items.size(); ++i) {
      KORVEL_CHECK(CheckLine(sale.items[i], "items[" + std::to_string(i) + "]"));
    }
    std::unordered_set<util::Uuid> ids;
    for (size_t i = 0; i < sale.payments.size(); ++i) {
      const std::string path = "payments[" + std::to_string(i) + "]";
      KORVEL_CHECK(CheckPayment(sale.payments[i], path));
      // The insert reports false when the id is already in the set. If payments[0] and payments[2]
      // share an id, the refusal names payments[2], the later one. CheckPayment has already turned
      // away nil ids, so two missing ids are reported as missing and not as duplicates.
      if (!ids.insert(sale.payments[i].id).second) {
        return Invalid(path + ".id names another payment of the sale");
      }
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<SyncValidator> NewSyncValidator() { return std::make_unique<SyncValidatorImpl>(); }

const RecordRules& SyncOrdersRules() {
  using R = contract::SyncOrdersRequest;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const RecordRules kRules =
      RulesFor<R>("SyncOrdersRequest", {{&R::orders, "required,min=1,max=100,dive"}});
  return kRules;
}

const RecordRules& SyncOrderRules() {
  using R = contract::SyncOrderRequest;
  static const RecordRules kRules =
      RulesFor<R>("SyncOrderRequest", {{&R::id, "required"},
                                       {&R::outlet_id, "required"},
                                       {&R::occurred_at, "required"},
                                       {&R::offline_receipt_number, "omitempty,max=100"},
                                       {&R::order_type, "omitempty,max=50"},
                                       {&R::table_number, "omitempty,max=20"},
                                       {&R::discount_amount, "omitempty,min=0,max=99999999.99"},
                                       {&R::tax_amount, "omitempty,min=0,max=99999999.99"},
                                       {&R::items, "required,min=1,dive"},
                                       {&R::payments, "omitempty,dive"}});
  return kRules;
}

const RecordRules& SyncOrderItemRules() {
  using R = contract::SyncOrderItemRequest;
  static const RecordRules kRules =
      RulesFor<R>("SyncOrderItemRequest", {{&R::product_id, "required"},
                                           {&R::quantity, "required,min=1,max=1000000"},
                                           {&R::unit_price, "required,min=0,max=99999999.99"},
                                           {&R::notes, "omitempty,max=500"}});
  return kRules;
}

const RecordRules& SyncPaymentRules() {
  using R = contract::SyncPaymentRequest;
  static const RecordRules kRules =
      RulesFor<R>("SyncPaymentRequest", {{&R::id, "required"},
                                         {&R::payment_method_id, "required"},
                                         {&R::amount, "required,gt=0,max=99999999.99"}});
  return kRules;
}

}  // namespace korvel::validator
