/*
 * Turns the order and payment routes into service calls, with one local call object per request
 * that writes the refusals and the final reply. OrderCall serves order taking and reading,
 * SettlementCall serves payments, refunds and voids. A step that gives nullopt or false has
 * already written the reply, so the route must return at once. Order creation and the settlement
 * routes can carry an idempotency key: it is begun after the input is accepted, its hook goes down
 * with the service call, and a failure is offered to Settle before the ordinary error is written.
 */
#include "internal/handler/order_handler.h"

#include <optional>
#include <string>
#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/contract/order.h"
#include "internal/handler/operation_reply.h"
#include "internal/http/binding.h"
#include "internal/transformer/order_transformer.h"
#include "internal/util/time.h"

namespace korvel::handler {

namespace {

constexpr const char* kVoidedMessage = "Order voided successfully";

// The code a failure of the service is answered with: "internal_error", or the code of a
// register session's refusal (not found, closed, another outlet), which answers its own status.
std::string FailureCode(const Error& err) {
  return constants::IsRegisterRefusal(err.code) ? err.code : constants::kCodeInternalError;
}

// The operations of order taking log a failure under its code ("-> invalid_request") and
// nothing on success.
class OrderCall : public OperationReply {
 public:
  OrderCall(http::Request& req, http::Response& res, std::string_view operation)
      : OperationReply(req, res, "OrderHandler::" + std::string(operation)) {}

  // Uses the code as the log text too, so a bad body in CreateOrder is logged as
  // "OrderHandler::CreateOrder -> invalid_request". It hides the base method of the same name,
  // which does not log.
  void Refuse(std::string_view code, const std::string& cause) const {
    LogAndRefuse(code, cause, code);
  }
  std::optional<util::Uuid> PathID(std::string cause = {}) const {
    return OperationReply::PathID(constants::kCodeInvalidID, std::move(cause));
  }
  // The body, or nullopt once "invalid_request" is answered.
  template <class Body>
  std::optional<Body> Bound(Result<Body> body) const {
    if (body) return std::move(*body);
    Refuse(constants::kCodeInvalidRequest, body.error().message);
    return std::nullopt;
  }
  // The service's reply as `data`, or its failure as "internal_error" (a register session's
  // refusal under its own code).
  template <class Reply>
  void Answer(const Result<Reply>& reply) const {
    if (!reply) return Refuse(FailureCode(reply.error()), reply.error().message);
    Succeed(reply->ToJson());
  }
};

// The settlement operations log a failure under the step that failed and their success.
class SettlementCall : public OperationReply {
 public:
  // A settlement route calls Checked or its own checks first, then Begin, then Hook, then the
  // service, then Answer. Begin fills call_, which Hook and Answer read, so calling Hook before
  // Begin would silently run a keyed request as one without a key.
  SettlementCall(http::Request& req, http::Response& res, std::string_view operation)
      : OperationReply(req, res, "OrderHandler::" + std::string(operation)) {}

  // The body bound and its declared rules checked; nullopt once a refusal is written.
  template <class Body>
  std::optional<Body> Checked(Result<Body> body, const validator::OrderValidator& rules) const {
    // A body that does not bind answers invalid_request and one that binds but breaks a rule
    // answers validation_failed, so clients can tell the two apart.
    if (!body) {
      LogAndRefuse(constants::kCodeInvalidRequest, body.error().message, "request binding failed");
      return std::nullopt;
    }
    if (auto valid = rules.Validate(*body); !valid) {
      LogAndRefuse(constants::kCodeValidationFailed, valid.error().message,
                   "request validation failed");
      return std::nullopt;
    }
    return std::move(*body);
  }
  // Starts a keyed request: false once the reply is written (a replay, a refused key).
  bool Begin(const Idempotency& idempotency) {
    // An empty result from Begin has two meanings, and `done` separates them: false means no key
    // was sent and the request goes on, true means the reply is already written.
    bool done = false;
    auto started = idempotency.Begin(Req(), Res(), Info().OrganizationID, done);
    // Built in place because Call holds references and so cannot be assigned to.
    if (started) call_.emplace(std::move(*started));
    return !done;
  }
  // The hook that stores `render`'s reply with the effect, or nullptr without a key.
  const processor::TxHook* Hook(
      std::function<contract::Response(const models::PaymentResponse*)> render) {
    // The hook's functions keep a pointer to the Call inside call_, and the caller gets a pointer
    // to hook_. Both stay valid only while this object lives and call_ is not replaced, so the
    // object must outlive the service call.
    if (!call_) return nullptr;
    hook_ = call_->Hook<models::PaymentResponse>(std::move(render));
    return &hook_;
  }
  // A failure (stored for a keyed request when it settles the key) or `reply`.
  template <class T>
  void Answer(const Result<T>& outcome, std::string_view failure, std::string_view success,
              const contract::Response& reply) const {
    if (!outcome) {
      // Settle comes first because it writes the reply itself when the failure came from the key,
      // for example when a concurrent first request has finished. Going on after it answers true
      // would write a second reply over that one.
      if (call_ && call_->Settle(Res(), outcome.error())) return;
      LogAndRefuse(FailureCode(outcome.error()), outcome.error().message, failure);
      return;
    }
    // For a keyed request the hook has already stored its rendered reply by now, so `reply` must
    // hold the same content as what the hook renders, or a replay would differ from the first
    // answer.
    LogSuccess(success);
    Send(reply);
  }

 private:
  std::optional<Idempotency::Call> call_;
  processor::TxHook hook_;
};

contract::Response DataReply(contract::Json data) {
  return contract::BuildSuccessResponse(std::move(data));
}

// Text that is no UUID counts as absent: outlet_id=abc leaves the outlet filter unset and gives no
// error.
std::optional<util::Uuid> UuidOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto id = util::Uuid::Parse(*text);
  if (!id) return std::nullopt;
  return *id;
}

std::optional<std::string> TextOrNone(std::optional<std::string> text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::optional<bool> BoolOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& v = *text;
  // Only these exact spellings count: "tRUE" and "yes" give no value, so the filter stays unset.
  // "0" gives false, which is a set filter and not the same as none.
  if (v == "1" || v == "t" || v == "T" || v == "TRUE" || v == "true" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "FALSE" || v == "false" || v == "False") {
    return false;
  }
  return std::nullopt;
}

std::optional<util::Time> DateOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto day = util::ParseDate(*text);
  if (!day) return std::nullopt;
  return *day;
}

// The list query: "page" and "limit" must be integers when given; ids that are not UUIDs,
// booleans and dates that do not parse, and empty texts are dropped.
Result<models::ListOrdersRequest> BindListOrdersQuery(const http::Request& req) {
  // Only page and limit can fail the binding: page=abc is an error, while is_void=abc is merely
  // dropped. Absent values become page 1 and limit 10. No range is checked here; ListOrders passes
  // the result to the validator next.
  auto page = binding::QueryIntStrict(req, "page", 1);
  if (!page) return Fail(page.error());
  auto limit = binding::QueryIntStrict(req, "limit", 10);
  if (!limit) return Fail(limit.error());
  const auto text = [&](const char* key) { return binding::QueryString(req, key); };
  models::ListOrdersRequest out;
  out.page = *page;
  out.limit = *limit;
  auto& f = out.filters;
  f.organization_id = UuidOrNone(text("organization_id"));
  f.outlet_id = UuidOrNone(text("outlet_id"));
  f.user_id = UuidOrNone(text("user_id"));
  f.customer_id = UuidOrNone(text("customer_id"));
  f.order_type = TextOrNone(text("order_type"));
  f.status = TextOrNone(text("status"));
  f.payment_status = TextOrNone(text("payment_status"));
  f.is_void = BoolOrNone(text("is_void"));
  f.is_refund = BoolOrNone(text("is_refund"));
  f.date_from = DateOrNone(text("date_from"));
  f.date_to = DateOrNone(text("date_to"));
  // The one text filter that is a plain string, so an absent and an empty search both become "".
  f.search = text("search").value_or("");
  return out;
}

}  // namespace

// Binds the body before the key is looked at, so a malformed body is refused without touching the
// key. The steps match those of SettlementCall, but are written out here because this hook renders
// an OrderResponse instead of a PaymentResponse.
void OrderHandler::CreateOrder(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "CreateOrder");
  auto body = op.Bound(contract::BindCreateOrderRequest(req.body));
  if (!body) return;
  const auto& info = op.Info();
  bool done = false;
  std::optional<Idempotency::Call> call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  // Declared outside the branch so that it outlives the service call, which gets its address only
  // when there is a key.
  processor::TxHookFor<models::OrderResponse> hook;
  if (call) {
    hook = call->Hook<models::OrderResponse>(
        [](const models::OrderResponse* created) { return DataReply(created->ToJson()); });
  }
  auto order =
      service_.CreateOrder(info, transformer::CreateOrderForSignedInUser(*body, info.UserID),
                           info.OrganizationID, call ? &hook : nullptr);
  // Must precede Answer: when Settle answers true the reply is written, and Answer would write
  // another.
  if (!order && call && call->Settle(res, order.error())) return;
  op.Answer(order);
}

void OrderHandler::GetOrderByID(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "GetOrderByID");
  auto id = op.PathID();
  if (!id) return;
  op.Answer(service_.GetOrderByID(op.Info(), *id));
}

void OrderHandler::AddToOrder(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "AddToOrder");
  auto id = op.PathID();
  if (!id) return;
  auto body = op.Bound(contract::BindAddToOrderRequest(req.body));
  if (!body) return;
  op.Answer(service_.AddToOrder(op.Info(), *id, *body));
}

// The path id is checked before the body, so a request with both wrong is told about the id.
void OrderHandler::UpdateOrder(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "UpdateOrder");
  auto id = op.PathID();
  if (!id) return;
  auto body = op.Bound(contract::BindUpdateOrderRequest(req.body));
  if (!body) return;
  op.Answer(service_.UpdateOrder(op.Info(), *id, *body));
}

void OrderHandler::ListOrders(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "ListOrders");
  auto request = BindListOrdersQuery(req);
  if (!request) return op.Refuse(constants::kCodeInvalidQuery, request.error().message);
  // The query is checked in two stages with different codes: invalid_query when page or limit is
  // no integer, validation_failed when the bound values break a rule.
  if (auto valid = validator_.Validate(*request); !valid) {
    return op.Refuse(constants::kCodeValidationFailed, valid.error().message);
  }
  op.Answer(service_.ListOrders(op.Info(), *request));
}

void OrderHandler::SetOrderCustomer(http::Request& req, http::Response& res) const {
  OrderCall op(req, res, "SetOrderCustomer");
  // The fixed text replaces the parser's own message in the reply.
  auto id = op.PathID("Invalid order ID");
  if (!id) return;
  auto body = op.Bound(contract::BindSetOrderCustomerRequest(req.body));
  if (!body) return;
  op.Answer(service_.SetOrderCustomer(op.Info(), *id, *body, op.Info().OrganizationID));
}

void OrderHandler::CreatePayment(http::Request& req, http::Response& res) const {
  SettlementCall op(req, res, "CreatePayment");
  auto body = op.Checked(contract::BindCreatePaymentRequest(req.body), validator_);
  // The order of the two tests matters: with a refused body Begin is not called, so the key stays
  // unused and only one reply is written.
  if (!body || !op.Begin(idempotency_)) return;
  const processor::TxHook* hook =
      op.Hook([](const models::PaymentResponse* payment) { return DataReply(payment->ToJson()); });
  auto payment = service_.CreatePayment(*body, op.Info().UserID, op.Info().OrganizationID, hook);
  op.Answer(payment, "failed to create payment", "payment created",
            payment ? DataReply(payment->ToJson()) : contract::Response{});
}

void OrderHandler::RefundPayment(http::Request& req, http::Response& res) const {
  SettlementCall op(req, res, "RefundPayment");
  auto id = op.PathID("invalid payment id");
  if (!id) return;
  // Bound and validated by hand instead of through Checked, because the user check sits between
  // the two steps: a request with no user and an invalid amount answers unauthorized, not
  // validation_failed.
  auto body = contract::BindRefundPaymentRequest(req.body);
  if (!body) {
    return op.LogAndRefuse(constants::kCodeInvalidRequest, body.error().message,
                           "request binding failed");
  }
  const auto& info = op.Info();
  if (info.UserID.IsNil()) {
    return op.LogAndRefuse(constants::kCodeUnauthorized, "Invalid User ID in context",
                           "missing user");
  }
  if (auto valid = validator_.Validate(*body); !valid) {
    return op.LogAndRefuse(constants::kCodeValidationFailed, valid.error().message,
                           "request validation failed");
  }
  if (!op.Begin(idempotency_)) return;
  const processor::TxHook* hook =
      op.Hook([](const models::PaymentResponse*) { return DataReply(nullptr); });
  auto refunded =
      service_.RefundPayment(*id, body->refund_amount, body->reason.value_or(""),
                             body->register_session_id, info.UserID, info.OrganizationID, hook);
  op.Answer(refunded, "failed to refund payment", "payment refunded", DataReply(nullptr));
}

// Takes no path id; the bound body alone tells the service what to void.
void OrderHandler::VoidOrder(http::Request& req, http::Response& res) const {
  SettlementCall op(req, res, "VoidOrder");
  auto body = op.Checked(contract::BindVoidOrderRequest(req.body), validator_);
  if (!body || !op.Begin(idempotency_)) return;
  // Captured by reference in the hook, so it has to live until the service call returns. The
  // stored reply and the direct one are both made from it, which keeps them equal.
  const contract::Json message = {{"message", kVoidedMessage}};
  const processor::TxHook* hook =
      op.Hook([&](const models::PaymentResponse*) { return DataReply(message); });
  auto voided = service_.VoidOrder(*body, op.Info().UserID, op.Info().OrganizationID, hook);
  op.Answer(voided, "failed to void order", "order voided", DataReply(message));
}

void OrderHandler::RefundOrder(http::Request& req, http::Response& res) const {
  SettlementCall op(req, res, "RefundOrder");
  auto id = op.PathID("invalid order id");
  if (!id) return;
  // Path id, body and key are taken in this order, so a refund refused for its input never reaches
  // the key and can be sent again with the same one once corrected.
  auto body = op.Checked(contract::BindRefundOrderRequest(req.body), validator_);
  if (!body || !op.Begin(idempotency_)) return;
  const processor::TxHook* hook =
      op.Hook([](const models::PaymentResponse*) { return DataReply(nullptr); });
  auto refunded =
      service_.RefundOrder(*id, *body, op.Info().UserID, op.Info().OrganizationID, hook);
  op.Answer(refunded, "failed to refund order", "order refunded", DataReply(nullptr));
}

}  // namespace korvel::handler
