/*
 * Gives the stored spelling of each enumerated value and the checks that accept or refuse a text.
 * The constants feed fixed arrays, and each IsValid function, like IsAssignableRole, passes its
 * array to IsOneOf for a linear search. A new constant is therefore refused until it is also put
 * into its array and the array's size is raised. The printer type and currency constants are
 * single defaults and belong to no array.
 */
#pragma once

// The value sets of the text columns that hold enumerations. Every comparison is exact and
// case-sensitive.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace korvel::constants {

// users.role
inline constexpr const char* kRoleAdmin = "admin";
inline constexpr const char* kRoleManager = "manager";
inline constexpr const char* kRoleCashier = "cashier";
inline constexpr const char* kRoleWaiter = "waiter";
// Recognised by the route guards; never assigned by the service.
inline constexpr const char* kRoleSuperAdmin = "superadmin";

// organizations.plan_type
inline constexpr const char* kPlanTypeBasic = "basic";
inline constexpr const char* kPlanTypePremium = "premium";
inline constexpr const char* kPlanTypeEnterprise = "enterprise";

// categories.business_type, products.business_type
inline constexpr const char* kBusinessTypeRestaurant = "restaurant";  // column default
inline constexpr const char* kBusinessTypeCafe = "cafe";
inline constexpr const char* kBusinessTypeBar = "bar";
inline constexpr const char* kBusinessTypeFastfood = "fastfood";
inline constexpr const char* kBusinessTypeRetail = "retail";

// products.printer_type column default.
inline constexpr const char* kPrinterTypeKitchen = "kitchen";

// outlets.currency column default.
inline constexpr const char* kCurrencyUSD = "USD";

// payment_methods.type
inline constexpr const char* kPaymentMethodCash = "cash";
inline constexpr const char* kPaymentMethodCard = "card";
// The stored text has an underscore, so "digital wallet" or "digitalWallet" is refused.
inline constexpr const char* kPaymentMethodDigitalWallet = "digital_wallet";
inline constexpr const char* kPaymentMethodQR = "qr";
inline constexpr const char* kPaymentMethodEDC = "edc";

// inventory_movements.movement_type
inline constexpr const char* kMovementSale = "sale";
inline constexpr const char* kMovementVoid = "void";
inline constexpr const char* kMovementRefund = "refund";
// Separate from "refund": both are movement types, and neither stands in for the other in a
// comparison.
inline constexpr const char* kMovementReturn = "return";
inline constexpr const char* kMovementDamage = "damage";
inline constexpr const char* kMovementExpiry = "expiry";
inline constexpr const char* kMovementPurchase = "purchase";
inline constexpr const char* kMovementAdjustment = "adjustment";
// The direction of a transfer is part of the type, so a plain "transfer" is no valid movement.
inline constexpr const char* kMovementTransferIn = "transfer_in";
inline constexpr const char* kMovementTransferOut = "transfer_out";

// inventory_movements.reference_type
inline constexpr const char* kReferencePayment = "payment";
// Same text as kMovementRefund but for another column; changing one does not change the other.
inline constexpr const char* kReferenceRefund = "refund";

// orders.order_type
inline constexpr const char* kOrderTypeDineIn = "dine_in";
inline constexpr const char* kOrderTypeTakeout = "takeout";
inline constexpr const char* kOrderTypeDelivery = "delivery";

// orders.status (payments.status, orders.payment_status and order_items.status are the
// enumerations of internal/entities/sales_status.h)
inline constexpr const char* kOrderStatusPending = "pending";
inline constexpr const char* kOrderStatusPreparing = "preparing";
inline constexpr const char* kOrderStatusReady = "ready";
inline constexpr const char* kOrderStatusCompleted = "completed";
// Spelled with a double l; "canceled" fails IsValidOrderStatus.
inline constexpr const char* kOrderStatusCancelled = "cancelled";

// ---- value sets ----

// The roles that the service assigns to users (never "superadmin").
inline constexpr std::array<std::string_view, 4> kAssignableRoles = {kRoleAdmin, kRoleManager,
                                                                     kRoleCashier, kRoleWaiter};
// The size is written out by hand here and in the other arrays. Too small a number does not
// compile, but too large a one fills the rest with empty views, and the check would then accept
// "".
inline constexpr std::array<std::string_view, 3> kPlanTypes = {kPlanTypeBasic, kPlanTypePremium,
                                                               kPlanTypeEnterprise};
inline constexpr std::array<std::string_view, 5> kBusinessTypes = {
    kBusinessTypeRestaurant, kBusinessTypeCafe, kBusinessTypeBar, kBusinessTypeFastfood,
    kBusinessTypeRetail};
inline constexpr std::array<std::string_view, 5> kPaymentMethodTypes = {
    kPaymentMethodCash, kPaymentMethodCard, kPaymentMethodDigitalWallet, kPaymentMethodQR,
    kPaymentMethodEDC};
// Ten entries, one for each movement constant above.
inline constexpr std::array<std::string_view, 10> kMovementTypes = {
    kMovementSale,       kMovementVoid,       kMovementRefund,   kMovementReturn,
    kMovementDamage,     kMovementExpiry,     kMovementPurchase, kMovementAdjustment,
    kMovementTransferIn, kMovementTransferOut};
// Narrower than the movement types: "payment" and "refund" pass, while "sale" does not.
inline constexpr std::array<std::string_view, 2> kReferenceTypes = {kReferencePayment,
                                                                    kReferenceRefund};
inline constexpr std::array<std::string_view, 3> kOrderTypes = {kOrderTypeDineIn, kOrderTypeTakeout,
                                                                kOrderTypeDelivery};
inline constexpr std::array<std::string_view, 5> kOrderStatuses = {
    kOrderStatusPending, kOrderStatusPreparing, kOrderStatusReady, kOrderStatusCompleted,
    kOrderStatusCancelled};

// Compares contents and length, not pointers, so a text read from a request or a row matches its
// constant. "Admin", "admin " and "" all miss "admin". N is deduced from the array, and being
// constexpr the check also works in a static_assert.
template <std::size_t N>
constexpr bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// False for "superadmin", although that is a known role: it is left out of the array on purpose of
// assignment, not of recognition.
constexpr bool IsAssignableRole(std::string_view v) { return IsOneOf(v, kAssignableRoles); }
constexpr bool IsValidPlanType(std::string_view v) { return IsOneOf(v, kPlanTypes); }
constexpr bool IsValidBusinessType(std::string_view v) { return IsOneOf(v, kBusinessTypes); }
constexpr bool IsValidPaymentMethodType(std::string_view v) {
  return IsOneOf(v, kPaymentMethodTypes);
}
constexpr bool IsValidMovementType(std::string_view v) { return IsOneOf(v, kMovementTypes); }
constexpr bool IsValidReferenceType(std::string_view v) { return IsOneOf(v, kReferenceTypes); }
constexpr bool IsValidOrderType(std::string_view v) { return IsOneOf(v, kOrderTypes); }
// Tells only whether the status is known; whether an order may move from one status to another is
// not decided here.
constexpr bool IsValidOrderStatus(std::string_view v) { return IsOneOf(v, kOrderStatuses); }

}  // namespace korvel::constants
