#include "internal/handler/order_handler.h"

#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/order.h"
#include "internal/transformer/order_transformer.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

constexpr std::string_view kEntityPrefix = "OrderHandler::";

// Logs the failure and answers the envelope with one error of the handler's own entity.
void Reject(http::Response& res, const http::Request& req, const logger::ContextLogger& log,
            const std::string& method, const std::string& code, const std::string& cause) {
  log.Errorf(cause, method + " -> " + code);
  util::HandleResponse(
      res, req, contract::BuildErrorResponse({contract::NewResponseError(code, method, cause)}),
      method);
}

void Reply(http::Response& res, const http::Request& req, const std::string& method,
           contract::Json data) {
  util::HandleResponse(res, req, contract::BuildSuccessResponse(std::move(data)), method);
}

// The path id, or nullopt after answering "invalid_id" with `cause` (the parser's message
// unless a fixed text is given).
std::optional<util::Uuid> PathID(http::Request& req, http::Response& res,
                                 const logger::ContextLogger& log, const std::string& method,
                                 std::optional<std::string> fixed_cause = std::nullopt) {
  auto id = util::Uuid::Parse(req.Param("id"));
  if (id) return *id;
  Reject(res, req, log, method, constants::kCodeInvalidID,
         fixed_cause.value_or(id.error().message));
  return std::nullopt;
}

std::string Method(std::string_view operation) {
  return std::string(kEntityPrefix) + std::string(operation);
}

}  // namespace

void OrderHandler::CreateOrder(http::Request& req, http::Response& res) const {
  const std::string method = Method("CreateOrder");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreateOrderRequest(req.body);
  if (!body) {
    Reject(res, req, log, method, constants::kCodeInvalidRequest, body.error().message);
    return;
  }
  bool done = false;
  std::optional<Idempotency::Call> call =
      idempotency_ != nullptr ? idempotency_->Begin(req, res, info.OrganizationID, done)
                              : std::nullopt;
  if (done) return;
  processor::TxHookFor<models::OrderResponse> hook;
  if (call) {
    hook = call->Hook<models::OrderResponse>([](const models::OrderResponse* created) {
      return contract::BuildSuccessResponse(transformer::OrderModelToContract(*created).ToJson());
    });
  }
  auto order =
      service_.CreateOrder(info, transformer::CreateOrderRequestToModel(*body, info.UserID),
                           info.OrganizationID, call ? &hook : nullptr);
  if (!order) {
    if (call && call->Settle(res, order.error())) return;
    Reject(res, req, log, method, constants::kCodeInternalError, order.error().message);
    return;
  }
  Reply(res, req, method, transformer::OrderModelToContract(*order).ToJson());
}

void OrderHandler::GetOrderByID(http::Request& req, http::Response& res) const {
  const std::string method = Method("GetOrderByID");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, log, method);
  if (!id) return;
  auto order = service_.GetOrderByID(info, *id);
  if (!order) {
    Reject(res, req, log, method, constants::kCodeInternalError, order.error().message);
    return;
  }
  Reply(res, req, method, transformer::OrderModelToContract(*order).ToJson());
}

void OrderHandler::AddToOrder(http::Request& req, http::Response& res) const {
  const std::string method = Method("AddToOrder");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, log, method);
  if (!id) return;
  auto body = contract::BindAddToOrderRequest(req.body);
  if (!body) {
    Reject(res, req, log, method, constants::kCodeInvalidRequest, body.error().message);
    return;
  }
  auto added = service_.AddToOrder(info, *id, transformer::AddToOrderRequestToModel(*body));
  if (!added) {
    Reject(res, req, log, method, constants::kCodeInternalError, added.error().message);
    return;
  }
  Reply(res, req, method, transformer::AddToOrderModelToContract(*added).ToJson());
}

void OrderHandler::UpdateOrder(http::Request& req, http::Response& res) const {
  const std::string method = Method("UpdateOrder");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, log, method);
  if (!id) return;
  auto body = contract::BindUpdateOrderRequest(req.body);
  if (!body) {
    Reject(res, req, log, method, constants::kCodeInvalidRequest, body.error().message);
    return;
  }
  auto order = service_.UpdateOrder(info, *id, transformer::UpdateOrderRequestToModel(*body));
  if (!order) {
    Reject(res, req, log, method, constants::kCodeInternalError, order.error().message);
    return;
  }
  Reply(res, req, method, transformer::OrderModelToContract(*order).ToJson());
}

void OrderHandler::ListOrders(http::Request& req, http::Response& res) const {
  const std::string method = Method("ListOrders");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListOrdersQuery(req);
  if (!query) {
    Reject(res, req, log, method, constants::kCodeInvalidQuery, query.error().message);
    return;
  }
  models::ListOrdersRequest request = transformer::ListOrdersQueryToModel(*query);
  if (auto valid = validator_.Validate(request); !valid) {
    Reject(res, req, log, method, constants::kCodeValidationFailed, valid.error().message);
    return;
  }
  auto page = service_.ListOrders(info, request);
  if (!page) {
    Reject(res, req, log, method, constants::kCodeInternalError, page.error().message);
    return;
  }
  Reply(res, req, method, transformer::ListOrdersModelToContract(*page).ToJson());
}

void OrderHandler::SetOrderCustomer(http::Request& req, http::Response& res) const {
  const std::string method = Method("SetOrderCustomer");
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, log, method, std::string("Invalid order ID"));
  if (!id) return;
  auto body = contract::BindSetOrderCustomerRequest(req.body);
  if (!body) {
    Reject(res, req, log, method, constants::kCodeInvalidRequest, body.error().message);
    return;
  }
  auto set = service_.SetOrderCustomer(info, *id, *body, info.OrganizationID);
  if (!set) {
    Reject(res, req, log, method, constants::kCodeInternalError, set.error().message);
    return;
  }
  Reply(res, req, method, set->ToJson());
}

}  // namespace korvel::handler
