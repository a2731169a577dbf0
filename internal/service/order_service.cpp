/*
 * Screens order requests before they reach the order processor and labels the failures that come
 * back. A method first runs its checks, which stop at the first problem, so a refused request
 * never gets to the processor. It then makes one processor call and puts the name of the failed
 * operation in front of any error. The longer rules for item lists, payments and refunds live in
 * free functions of the unnamed namespace. The service stores nothing between calls, and
 * transaction hooks are passed through untouched.
 */
#include "internal/service/order_service.h"

#include <string>
#include <utility>

#include "internal/util/money.h"

namespace korvel::service {

namespace {

// Given to Fail directly and not through Invalid, so it carries no "validation error" prefix.
// VoidOrder and RefundOrder spell out the same text themselves; keep the three in step.
constexpr const char* kInvalidOrderID = "invalid order ID";
// The most units one line, void or refund line may name.
constexpr int64_t kMaxQuantity = 1'000'000;

// Marks the inner error as a validation failure and then adds the prefix. The unexpected it
// returns converts to Status and to any Result, which lets all the checks share it.
std::unexpected<Error> Invalid(const std::string& message) {
  return Fail(Wrap("validation error", Error(message, ErrorKind::kValidation)));
}

// The checks every line of create and add-items passes; positions count from 1.
Status CheckItems(const std::vector<models::CreateOrderItemRequest>& items) {
  // Stops at the first bad line. With quantities 2 and 0, the second pass has i = 1 and reports
  // "item 2". An empty list passes, so callers refuse that case themselves.
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string position = std::to_string(i + 1);
    if (items[i].product_id.IsNil()) return Invalid("product ID is required for item " + position);
    if (items[i].quantity <= 0) {
      return Invalid("quantity must be greater than zero for item " + position);
    }
    // The message spells the limit out, so a change to kMaxQuantity needs a change to the text
    // too. A quantity of exactly 1000000 passes.
    if (items[i].quantity > kMaxQuantity) {
      return Invalid("quantity cannot exceed 1000000 for item " + position);
    }
    // The price is optional: without one, both price checks are skipped. A price of 0 is not
    // negative and passes this test.
    if (items[i].unit_price && *items[i].unit_price < 0) {
      return Invalid("unit price cannot be negative for item " + position);
    }
    // Comes after the sign test, so a negative price gets its own message and not the one about
    // the upper bound.
    if (items[i].unit_price && !util::FitsMoneyColumn(*items[i].unit_price)) {
      return Invalid("unit price cannot exceed 99999999.99 for item " + position);
    }
  }
  return {};
}

// Passes a success through unchanged and prefixes a failure. The result is taken by value so that
// its error can be moved into the wrapper instead of copied.
template <class T>
Result<T> Wrapped(const char* prefix, Result<T> result) {
  if (!result) return Fail(Wrap(prefix, std::move(result.error())));
  return result;
}

// Checks the ids and the total first, and then, if the payment is split over order items, each
// share and their sum.
Status CheckPayment(const models::CreatePaymentRequest& req) {
  if (req.order_id.IsNil()) return Invalid("order ID is required");
  if (req.payment_method_id.IsNil()) return Invalid("payment method ID is required");
  // The zero test works in cents and the sign test on the raw double; both are needed to leave
  // only positive amounts.
  if (util::IsZeroCents(req.amount) || req.amount < 0) {
    return Invalid("payment amount must be greater than zero");
  }
  // The split is optional. A missing list and an empty one mean the same, and the sum rule below
  // does not apply to them.
  if (!req.payment_order_items || req.payment_order_items->empty()) return {};
  util::WideCents allocated_cents = 0;
  for (size_t i = 0; i < req.payment_order_items->size(); ++i) {
    const auto& item = (*req.payment_order_items)[i];
    const std::string position = std::to_string(i + 1);
    if (item.order_item_id.IsNil()) {
      return Invalid("order item ID is required for payment item " + position);
    }
    if (util::IsZeroCents(item.amount) || item.amount < 0) {
      return Invalid("payment item amount must be greater than zero for item " + position);
    }
    // Added up only after the share passed its checks, so a negative share cannot cancel out
    // another. For a payment of 12.50, shares of 7.25 and 5.25 give 725 + 525 = 1250 and match;
    // 7.25 and 5.24 give 1249 and are refused.
    allocated_cents += util::Cents(item.amount);
  }
  // Whole cents: 0.1 + 0.2 in doubles is not 0.3.
  if (allocated_cents != util::Cents(req.amount)) {
    return Invalid("sum of payment item amounts must equal total payment amount");
  }
  return {};
}

// A refund goes either by amount or by lines, never both and never neither. The first two tests
// settle which one it is, and the later ones check the values of that choice.
Status CheckOrderRefund(const models::RefundOrderRequest& req) {
  // An empty list counts as no list, so an amount sent along with an empty list is a refund by
  // amount.
  const bool by_lines = req.order_items && !req.order_items->empty();
  if (!req.refund_amount && !by_lines) {
    return Invalid("must specify either refund amount or order items to refund");
  }
  if (req.refund_amount && by_lines) {
    return Invalid("cannot specify both refund amount and order items");
  }
  // An amount of 0 is present and so gets past the first test; it is refused here, with a message
  // about its value.
  if (req.refund_amount && (util::IsZeroCents(*req.refund_amount) || *req.refund_amount < 0)) {
    return Invalid("refund amount must be greater than zero");
  }
  if (!by_lines) return {};
  for (size_t i = 0; i < req.order_items->size(); ++i) {
    const auto& line = (*req.order_items)[i];
    const std::string position = std::to_string(i + 1);
    if (line.order_item_id.IsNil())
      return Invalid("order item ID is required for item " + position);
    // Quantity and amount may both be left out: a missing one counts as 0 and passes. Only
    // negative values are refused here.
    if (line.refund_quantity.value_or(0) < 0) {
      return Invalid("refund quantity cannot be negative for item " + position);
    }
    if (line.refund_amount.value_or(0) < 0) {
      return Invalid("refund amount cannot be negative for item " + position);
    }
  }
  return {};
}

}  // namespace

// Applies the checks above and forwards to the processor. The methods are const and share nothing
// but the processor reference.
class OrderServiceImpl final : public OrderService {
 public:
  explicit OrderServiceImpl(const processor::OrderProcessor& processor) : processor_(processor) {}

  Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const processor::TxHookFor<models::OrderResponse>* hook = nullptr) const override {
    if (organization_id.IsNil()) return Invalid("organization ID is required");
    if (req.outlet_id.IsNil()) return Invalid("outlet ID is required");
    if (req.user_id.IsNil()) return Invalid("user ID is required");
    // Has to be tested here because CheckItems accepts an empty list.
    if (req.order_items.empty()) return Invalid("order must have at least one item");
    // Returns from CreateOrder with the error if any line fails, before the processor is called.
    KORVEL_CHECK(CheckItems(req.order_items));
    return Wrapped("failed to create order",
                   processor_.CreateOrder(ctx, req, organization_id, hook));
  }

  Result<models::AddToOrderResponse> AddToOrder(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::AddToOrderRequest& req) const override {
    // The id comes apart from the request body, and a nil one is answered with the plain text,
    // without the validation prefix.
    if (order_id.IsNil()) return Fail(kInvalidOrderID);
    if (req.order_items.empty()) return Invalid("must add at least one item");
    KORVEL_CHECK(CheckItems(req.order_items));
    return Wrapped("failed to add items to order", processor_.AddToOrder(ctx, order_id, req));
  }

  Result<models::OrderResponse> UpdateOrder(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& order_id,
                                            const models::UpdateOrderRequest& req) const override {
    // The discount is optional, and 0 is allowed. If it is absent, both tests are skipped and the
    // request goes on as it is.
    if (req.discount_amount && *req.discount_amount < 0) {
      return Invalid("discount amount cannot be negative");
    }
    if (req.discount_amount && !util::FitsMoneyColumn(*req.discount_amount)) {
      return Invalid("discount amount cannot exceed 99999999.99");
    }
    return Wrapped("failed to update order", processor_.UpdateOrder(ctx, order_id, req));
  }

  Result<models::OrderResponse> GetOrderByID(const appcontext::ContextInfo& ctx,
                                             const util::Uuid& order_id) const override {
    if (order_id.IsNil()) return Fail(kInvalidOrderID);
    return Wrapped("failed to get order", processor_.GetOrderByID(ctx, order_id));
  }

  Result<models::ListOrdersResponse> ListOrders(
      const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const override {
    if (req.page <= 0) return Invalid("page must be greater than zero");
    // Both ends are included: 1 and 100 pass, 0 and 101 do not.
    if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
    return Wrapped("failed to list orders", processor_.ListOrders(ctx, req));
  }

  Result<models::SetOrderCustomerResponse> SetOrderCustomer(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::SetOrderCustomerRequest& req,
      const util::Uuid& organization_id) const override {
    if (order_id.IsNil()) return Fail(kInvalidOrderID);
    // Nil ids given as parameters get a plain error, while the customer id from the request body
    // gets the validation prefix.
    if (organization_id.IsNil()) return Fail("invalid organization ID");
    if (req.customer_id.IsNil()) return Invalid("customer ID is required");
    return Wrapped("failed to set customer for order",
                   processor_.SetOrderCustomer(ctx, order_id, req, organization_id));
  }

  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& user_id,
                                                const util::Uuid& organization_id,
                                                const processor::TxHook* hook) const override {
    KORVEL_CHECK(CheckPayment(req));
    auto payment = processor_.CreatePayment(req, user_id, organization_id, hook);
    // Reached only by processor failures; errors from CheckPayment have already left with their
    // own prefix.
    if (!payment) return Fail(Wrap("failed to create payment", payment.error()));
    return payment;
  }

  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const std::optional<util::Uuid>& session_id, const util::Uuid& user_id,
                       const util::Uuid& organization_id,
                       const processor::TxHook* hook) const override {
    if (payment_id.IsNil()) return Fail("invalid payment ID");
    // Same test as for payments, but this refusal goes through Fail, so its text has no
    // "validation error" prefix.
    if (util::IsZeroCents(amount) || amount < 0) {
      return Fail("refund amount must be greater than zero");
    }
    if (user_id.IsNil()) return Fail("invalid user ID");
    auto done = processor_.RefundPayment(payment_id, amount, reason, session_id, user_id,
                                         organization_id, hook);
    if (!done) return Fail(Wrap("failed to refund payment", done.error()));
    return {};
  }

  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id,
                   const processor::TxHook* hook) const override {
    if (req.order_id.IsNil()) return Fail("invalid order ID");
    // The acting user is required for voids and for both kinds of refund; a nil id ends the call
    // before anything reaches the processor.
    if (user_id.IsNil()) return Fail("invalid user ID");
    auto done = processor_.VoidOrder(req, user_id, organization_id, hook);
    if (!done) return Fail(Wrap("failed to void order", done.error()));
    return {};
  }

  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const processor::TxHook* hook) const override {
    if (order_id.IsNil()) return Fail("invalid order ID");
    if (user_id.IsNil()) return Fail("invalid user ID");
    // Runs after the id checks, so a request with a nil order id and bad refund values reports the
    // id.
    KORVEL_CHECK(CheckOrderRefund(req));
    auto done = processor_.RefundOrder(order_id, req, user_id, organization_id, hook);
    if (!done) return Fail(Wrap("failed to refund order", done.error()));
    return {};
  }

 private:
  // Borrowed, not owned; it must stay alive as long as the service does.
  const processor::OrderProcessor& processor_;
};

std::unique_ptr<OrderService> NewOrderService(const processor::OrderProcessor& processor) {
  return std::make_unique<OrderServiceImpl>(processor);
}

}  // namespace korvel::service
