/*
 * Turns HTTP requests for creating and refunding payments and for voiding and refunding orders
 * into service calls. Each method checks its input first, then opens the idempotency call, builds
 * a hook when the request is keyed, runs the service and hands the outcome to Answer. A failed
 * check writes its refusal and ends the request, so neither the idempotency step nor the service
 * sees it. No state is kept here between requests.
 */
#include "internal/handler/settlement_handler.h"

#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/settlement.h"
#include "internal/transformer/order_transformer.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

constexpr const char* kFixedReplyVoid = "Order voided successfully";

// Logs "<method> -> <log_text>" with the error and answers the one-entry envelope.
void Refuse(http::Response& res, const http::Request& req, const logger::ContextLogger& log,
            const std::string& method, const char* code, const std::string& cause,
            std::string_view log_text) {
  log.Errorf(cause, method + " -> " + std::string(log_text));
  util::HandleResponse(
      res, req, contract::BuildErrorResponse({contract::NewResponseError(code, method, cause)}),
      method);
}

// The body bound and its rules checked; nullopt once a refusal is written.
template <class Body, class Validate>
std::optional<Body> BindChecked(http::Response& res, const http::Request& req,
                                const logger::ContextLogger& log, const std::string& method,
                                Result<Body> body, Validate validate) {
  if (!body) {
    Refuse(res, req, log, method, constants::kCodeInvalidRequest, body.error().message,
           "request binding failed");
    return std::nullopt;
  }
  // Reached only with a bound body, so `validate` gets a real record, and a request that fails
  // binding is answered for that alone.
  if (auto valid = validate(*body); !valid) {
    Refuse(res, req, log, method, constants::kCodeValidationFailed, valid.error().message,
           "request validation failed");
    return std::nullopt;
  }
  // `body` is a by-value parameter, so its record can be moved out instead of copied.
  return std::move(*body);
}

// Answers the outcome of a settlement step: a failure (stored for a keyed request when it
// settles the key) or `reply`.
template <class T>
void Answer(http::Response& res, const http::Request& req, const logger::ContextLogger& log,
            const std::string& method, const std::optional<Idempotency::Call>& call,
            const Result<T>& outcome, std::string_view failure, std::string_view success,
            const contract::Response& reply) {
  if (!outcome) {
    // A true result from Settle ends the request here, with no further log line or reply from this
    // function. An unkeyed request, or a false result, goes on to the plain refusal with
    // kCodeInternalError.
    if (call && call->Settle(res, outcome.error())) return;
    Refuse(res, req, log, method, constants::kCodeInternalError, outcome.error().message, failure);
    return;
  }
  log.Infof(method + " -> " + std::string(success));
  util::HandleResponse(res, req, reply, method);
}

// The hook of a keyed request, or nullptr for a request without key.
const processor::TxHook* HookOf(
    const std::optional<Idempotency::Call>& call, processor::TxHook& storage,
    std::function<contract::Response(const models::PaymentResponse*)> render) {
  // The returned pointer is the address of `storage`, so the caller must keep that object alive
  // until the service call ends; each method therefore declares it as a local beside the hook.
  if (!call) return nullptr;
  storage = call->Hook<models::PaymentResponse>(std::move(render));
  return &storage;
}

contract::Response FixedReply(contract::Json data) {
  return contract::BuildSuccessResponse(std::move(data));
}

// CreatePayment uses this for both the direct reply and the hook of a keyed request, so the two
// render a payment alike.
contract::Response PaymentReply(const models::PaymentResponse& payment) {
  return FixedReply(transformer::PaymentModelToContract(payment).ToJson());
}

}  // namespace

void SettlementHandler::CreatePayment(http::Request& req, http::Response& res) const {
  // This text is the logger name, the log prefix and the entity in error replies, so changing it
  // changes what clients receive.
  const std::string method = "OrderHandler::CreatePayment";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body =
      BindChecked(res, req, log, method, contract::BindCreatePaymentRequest(req.body),
                  [&](const auto& b) { return validator_.ValidateCreatePaymentRequest(b); });
  if (!body) return;
  bool done = false;
  // Begin comes after the checks, so a refused body never reaches the idempotency step. When it
  // sets `done`, the request needs nothing more and the service must not run.
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  processor::TxHook storage;
  // This render dereferences the pointer, so it relies on being given a payment; the renders of
  // the other three methods ignore theirs.
  const processor::TxHook* hook = HookOf(
      call, storage, [](const models::PaymentResponse* payment) { return PaymentReply(*payment); });
  auto payment = service_.CreatePayment(*body, info.OrganizationID, hook);
  // The reply argument is built before Answer is entered, so the conditional keeps a failed
  // `payment` from being dereferenced. Answer does not read the empty Response on failure.
  Answer(res, req, log, method, call, payment, "failed to create payment", "payment created",
         payment ? PaymentReply(*payment) : contract::Response{});
}

void SettlementHandler::RefundPayment(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::RefundPayment";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    Refuse(res, req, log, method, constants::kCodeInvalidID, id.error().message,
           "invalid payment id");
    return;
  }
  auto body = contract::BindRefundPaymentRequest(req.body);
  if (!body) {
    Refuse(res, req, log, method, constants::kCodeInvalidRequest, body.error().message,
           "request binding failed");
    return;
  }
  // The user check sits between binding and validation, an order BindChecked cannot give: a bound
  // request with no user that would also break a validation rule is answered with
  // kCodeUnauthorized, not kCodeValidationFailed.
  if (info.UserID.IsNil()) {
    Refuse(res, req, log, method, constants::kCodeUnauthorized, "Invalid User ID in context",
           "missing user");
    return;
  }
  if (auto valid = validator_.ValidateRefundPaymentRequest(*body); !valid) {
    Refuse(res, req, log, method, constants::kCodeValidationFailed, valid.error().message,
           "request validation failed");
    return;
  }
  bool done = false;
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  processor::TxHook storage;
  const processor::TxHook* hook =
      HookOf(call, storage, [](const models::PaymentResponse*) { return FixedReply(nullptr); });
  auto refunded = service_.RefundPayment(*id, body->refund_amount, body->reason.value_or(""),
                                         info.UserID, info.OrganizationID, hook);
  Answer(res, req, log, method, call, refunded, "failed to refund payment", "payment refunded",
         FixedReply(nullptr));
}

void SettlementHandler::VoidOrder(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::VoidOrder";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = BindChecked(res, req, log, method, contract::BindVoidOrderRequest(req.body),
                          [&](const auto& b) { return validator_.ValidateVoidOrderRequest(b); });
  if (!body) return;
  bool done = false;
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  // The hook captures `message` by reference. Declared before `storage`, it outlives the hook, and
  // the hook and the direct reply carry the same text.
  const contract::Json message = {{"message", kFixedReplyVoid}};
  processor::TxHook storage;
  const processor::TxHook* hook =
      HookOf(call, storage, [&](const models::PaymentResponse*) { return FixedReply(message); });
  auto voided = service_.VoidOrder(*body, info.UserID, info.OrganizationID, hook);
  Answer(res, req, log, method, call, voided, "failed to void order", "order voided",
         FixedReply(message));
}

void SettlementHandler::RefundOrder(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::RefundOrder";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  // The path id is parsed before the body, so a request with both wrong is answered with
  // kCodeInvalidID.
  if (!id) {
    Refuse(res, req, log, method, constants::kCodeInvalidID, id.error().message,
           "invalid order id");
    return;
  }
  auto body = BindChecked(res, req, log, method, contract::BindRefundOrderRequest(req.body),
                          [&](const auto& b) { return validator_.ValidateRefundOrderRequest(b); });
  if (!body) return;
  bool done = false;
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  processor::TxHook storage;
  const processor::TxHook* hook =
      HookOf(call, storage, [](const models::PaymentResponse*) { return FixedReply(nullptr); });
  auto refunded = service_.RefundOrder(*id, *body, info.UserID, info.OrganizationID, hook);
  Answer(res, req, log, method, call, refunded, "failed to refund order", "order refunded",
         FixedReply(nullptr));
}

}  // namespace korvel::handler
