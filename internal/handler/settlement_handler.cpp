#include "internal/handler/settlement_handler.h"

#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/settlement.h"
#include "internal/transformer/order_transformer.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kFixedReplyVoid = "Order voided successfully";

void WriteEnvelope(http::Response& res, const http::Request& req, const std::string& method,
                   const contract::Response& envelope) {
  util::HandleResponse(res, req, envelope, method);
}

// Logs "<method> -> <log_text>" with the error and answers the one-entry envelope.
void Refuse(http::Response& res, const http::Request& req, const logger::ContextLogger& log,
            const std::string& method, const char* code, const std::string& cause,
            std::string_view log_text) {
  log.Errorf(cause, method + " -> " + std::string(log_text));
  WriteEnvelope(res, req, method,
                contract::BuildErrorResponse({contract::NewResponseError(code, method, cause)}));
}

// The hook of a keyed request, or nullptr for a request without key.
const processor::TxHook* HookOf(
    const std::optional<Idempotency::Call>& call, processor::TxHook& storage,
    std::function<contract::Response(const models::PaymentResponse*)> render) {
  if (!call) return nullptr;
  storage = call->Hook<models::PaymentResponse>(std::move(render));
  return &storage;
}

contract::Response FixedReply(contract::Json data) {
  return contract::BuildSuccessResponse(std::move(data));
}

}  // namespace

void SettlementHandler::CreatePayment(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::CreatePayment";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreatePaymentRequest(req.body);
  if (!body) {
    Refuse(res, req, log, method, constants::kCodeInvalidRequest, body.error().message,
           "request binding failed");
    return;
  }
  if (auto valid = validator_.ValidateCreatePaymentRequest(*body); !valid) {
    Refuse(res, req, log, method, constants::kCodeValidationFailed, valid.error().message,
           "request validation failed");
    return;
  }
  bool done = false;
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  processor::TxHook storage;
  const processor::TxHook* hook = HookOf(call, storage, [](const models::PaymentResponse* payment) {
    return contract::BuildSuccessResponse(transformer::PaymentModelToContract(*payment).ToJson());
  });
  auto payment = service_.CreatePayment(*body, info.OrganizationID, hook);
  if (!payment) {
    if (call && call->Settle(res, payment.error())) return;
    Refuse(res, req, log, method, constants::kCodeInternalError, payment.error().message,
           "failed to create payment");
    return;
  }
  log.Infof(method + " -> payment created");
  WriteEnvelope(
      res, req, method,
      contract::BuildSuccessResponse(transformer::PaymentModelToContract(*payment).ToJson()));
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
  if (!refunded) {
    if (call && call->Settle(res, refunded.error())) return;
    Refuse(res, req, log, method, constants::kCodeInternalError, refunded.error().message,
           "failed to refund payment");
    return;
  }
  log.Infof(method + " -> payment refunded");
  WriteEnvelope(res, req, method, FixedReply(nullptr));
}

void SettlementHandler::VoidOrder(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::VoidOrder";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindVoidOrderRequest(req.body);
  if (!body) {
    Refuse(res, req, log, method, constants::kCodeInvalidRequest, body.error().message,
           "request binding failed");
    return;
  }
  if (auto valid = validator_.ValidateVoidOrderRequest(*body); !valid) {
    Refuse(res, req, log, method, constants::kCodeValidationFailed, valid.error().message,
           "request validation failed");
    return;
  }
  bool done = false;
  auto call = idempotency_.Begin(req, res, info.OrganizationID, done);
  if (done) return;
  const contract::Json message = {{"message", kFixedReplyVoid}};
  processor::TxHook storage;
  const processor::TxHook* hook =
      HookOf(call, storage, [&](const models::PaymentResponse*) { return FixedReply(message); });
  auto voided = service_.VoidOrder(*body, info.UserID, info.OrganizationID, hook);
  if (!voided) {
    if (call && call->Settle(res, voided.error())) return;
    Refuse(res, req, log, method, constants::kCodeInternalError, voided.error().message,
           "failed to void order");
    return;
  }
  log.Infof(method + " -> order voided");
  WriteEnvelope(res, req, method, FixedReply(message));
}

void SettlementHandler::RefundOrder(http::Request& req, http::Response& res) const {
  const std::string method = "OrderHandler::RefundOrder";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    Refuse(res, req, log, method, constants::kCodeInvalidID, id.error().message,
           "invalid order id");
    return;
  }
  auto body = contract::BindRefundOrderRequest(req.body);
  if (!body) {
    Refuse(res, req, log, method, constants::kCodeInvalidRequest, body.error().message,
           "request binding failed");
    return;
  }
  if (auto valid = validator_.ValidateRefundOrderRequest(*body); !valid) {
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
  auto refunded = service_.RefundOrder(*id, *body, info.UserID, info.OrganizationID, hook);
  if (!refunded) {
    if (call && call->Settle(res, refunded.error())) return;
    Refuse(res, req, log, method, constants::kCodeInternalError, refunded.error().message,
           "failed to refund order");
    return;
  }
  log.Infof(method + " -> order refunded");
  WriteEnvelope(res, req, method, FixedReply(nullptr));
}

}  // namespace korvel::handler
