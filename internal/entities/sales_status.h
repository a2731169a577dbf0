#pragma once

// The statuses of the sales records that only the service writes, held as enumerations and
// stored as their texts. Parsing is exact and case-sensitive; a text outside the set is an
// error, never a default. (An order's own `status` stays text: an order update stores any
// kitchen or service progress a client names.)

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "internal/util/error.h"

namespace korvel::entities {

// payments.status
enum class PaymentStatus { kPending, kCompleted, kRefunded };
// orders.payment_status; "partial-refunded" names a partly paid order, not a refund.
enum class OrderPaymentStatus { kPending, kPartiallyPaid, kCompleted };
// order_items.status
enum class OrderItemStatus { kPending, kCancelled };
// register_sessions.status
enum class SessionStatus { kOpen, kClosed };
// cash_movements.type
enum class CashMovementType { kPayIn, kPayOut };

namespace detail {

template <class E, size_t N>
using StatusTexts = std::array<std::pair<E, std::string_view>, N>;

inline constexpr StatusTexts<PaymentStatus, 3> kPaymentStatusTexts{{
    {PaymentStatus::kPending, "pending"},
    {PaymentStatus::kCompleted, "completed"},
    {PaymentStatus::kRefunded, "refunded"},
}};
inline constexpr StatusTexts<OrderPaymentStatus, 3> kOrderPaymentStatusTexts{{
    {OrderPaymentStatus::kPending, "pending"},
    {OrderPaymentStatus::kPartiallyPaid, "partial-refunded"},
    {OrderPaymentStatus::kCompleted, "completed"},
}};
inline constexpr StatusTexts<OrderItemStatus, 2> kOrderItemStatusTexts{{
    {OrderItemStatus::kPending, "pending"},
    {OrderItemStatus::kCancelled, "cancelled"},
}};
inline constexpr StatusTexts<SessionStatus, 2> kSessionStatusTexts{{
    {SessionStatus::kOpen, "open"},
    {SessionStatus::kClosed, "closed"},
}};
inline constexpr StatusTexts<CashMovementType, 2> kCashMovementTypeTexts{{
    {CashMovementType::kPayIn, "pay_in"},
    {CashMovementType::kPayOut, "pay_out"},
}};

constexpr const auto& TextsOf(std::type_identity<PaymentStatus>) { return kPaymentStatusTexts; }
constexpr const auto& TextsOf(std::type_identity<OrderPaymentStatus>) {
  return kOrderPaymentStatusTexts;
}
constexpr const auto& TextsOf(std::type_identity<OrderItemStatus>) { return kOrderItemStatusTexts; }
constexpr const auto& TextsOf(std::type_identity<SessionStatus>) { return kSessionStatusTexts; }
constexpr const auto& TextsOf(std::type_identity<CashMovementType>) {
  return kCashMovementTypeTexts;
}

}  // namespace detail

// The stored text of a status.
template <class E>
constexpr std::string_view ToText(E status) requires requires {
  detail::TextsOf(std::type_identity<E>{});
}
{
  for (const auto& [value, text] : detail::TextsOf(std::type_identity<E>{})) {
    if (value == status) return text;
  }
  return {};
}

// The status a stored text names.
template <class E>
Result<E> ParseEnum(std::string_view text, std::type_identity<E> kind) requires requires {
  detail::TextsOf(kind);
}
{
  for (const auto& [value, name] : detail::TextsOf(kind)) {
    if (name == text) return value;
  }
  return Fail("unknown status \"" + std::string(text) + "\"");
}

// The same for the text-enumeration hooks of field tables and row readers (util/text_enum.h).
template <class E>
std::optional<E> FromText(std::string_view text, std::type_identity<E> kind) requires requires {
  detail::TextsOf(kind);
}
{
  for (const auto& [value, name] : detail::TextsOf(kind)) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// JSON shows a status as its text (plain overloads, so that they win over the library's own
// conversion of enumerations to numbers).
inline void to_json(nlohmann::json& j, PaymentStatus status) { j = std::string(ToText(status)); }
inline void to_json(nlohmann::ordered_json& j, PaymentStatus status) {
  j = std::string(ToText(status));
}
inline void to_json(nlohmann::json& j, OrderPaymentStatus status) {
  j = std::string(ToText(status));
}
inline void to_json(nlohmann::ordered_json& j, OrderPaymentStatus status) {
  j = std::string(ToText(status));
}
inline void to_json(nlohmann::json& j, OrderItemStatus status) { j = std::string(ToText(status)); }
inline void to_json(nlohmann::ordered_json& j, OrderItemStatus status) {
  j = std::string(ToText(status));
}
inline void to_json(nlohmann::json& j, SessionStatus status) { j = std::string(ToText(status)); }
inline void to_json(nlohmann::ordered_json& j, SessionStatus status) {
  j = std::string(ToText(status));
}
inline void to_json(nlohmann::json& j, CashMovementType type) { j = std::string(ToText(type)); }
inline void to_json(nlohmann::ordered_json& j, CashMovementType type) {
  j = std::string(ToText(type));
}

}  // namespace korvel::entities
