#include "internal/handler/product_handler.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/util/binding.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kEntityRequest = "request";
constexpr const char* kInvalidProductID = "Invalid product ID";

contract::Response RequestError(const std::string& code, const std::string& cause) {
  return contract::BuildErrorResponse({contract::NewResponseError(code, kEntityRequest, cause)});
}

// Logs the first error of a failed envelope, or the success line.
void LogOutcome(const logger::ContextLogger& log, const contract::Response& envelope,
                const std::string& method, std::string_view failure, std::string_view success) {
  if (envelope.HasErrors()) {
    log.Errorf(envelope.GetErrors()->front().String(), method + " -> " + std::string(failure));
  } else {
    log.Infof(method + " -> " + std::string(success));
  }
}

// A finite decimal number; nullopt when the key is absent or the text does not parse whole.
std::optional<double> QueryDecimal(const http::Request& req, std::string_view key) {
  auto text = binding::QueryString(req, key);
  if (!text || text->empty()) return std::nullopt;
  double value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  // A leading plus sign is part of a decimal number; a sign after it is not.
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '-' || *begin == '+') return std::nullopt;
  }
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

void ProductHandler::CreateProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::CreateProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto body = contract::BindCreateProductRequest(req.body);
  if (!body) {
    log.Errorf(body.error(), method + " -> request binding failed");
    util::HandleResponse(res, req, RequestError(constants::kCodeMissingInput, body.error().message),
                         method);
    return;
  }
  if (auto valid = validator_.ValidateCreateProductRequest(&*body); !valid) {
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.CreateProduct(info, *body);
  LogOutcome(log, envelope, method, "Failed to create product from service", "product created");
  util::HandleResponse(res, req, envelope, method);
}

void ProductHandler::ListProducts(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::ListProducts";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListProductsRequest list;
  list.organization_id = info.OrganizationID;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  list.search = binding::QueryString(req, "search").value_or("");
  list.business_type = binding::QueryString(req, "business_type").value_or("");
  list.category_id = binding::QueryUuid(req, "category_id");
  list.is_active = binding::QueryBool(req, "is_active");
  list.min_price = QueryDecimal(req, "min_price");
  list.max_price = QueryDecimal(req, "max_price");

  if (auto valid = validator_.ValidateListProductsRequest(&list); !valid) {
    log.Errorf(valid.error(), method + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.ListProducts(info, list);
  LogOutcome(log, envelope, method, "Failed to list products from service", "products listed");
  util::HandleResponse(res, req, envelope, method);
}

void ProductHandler::GetProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::GetProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidProductID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidProductID),
                         method);
    return;
  }

  contract::Response envelope = service_.GetProductByID(info, *id);
  LogOutcome(log, envelope, method, "Failed to get product from service", "product retrieved");
  util::HandleResponse(res, req, envelope, method);
}

void ProductHandler::UpdateProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::UpdateProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidProductID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidProductID),
                         method);
    return;
  }
  auto body = contract::BindUpdateProductRequest(req.body);
  if (!body) {
    log.Errorf(body.error(), method + " -> request binding failed");
    util::HandleResponse(
        res, req, RequestError(constants::kCodeMissingInput, "Invalid request body"), method);
    return;
  }
  if (auto valid = validator_.ValidateUpdateProductRequest(&*body); !valid) {
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.UpdateProduct(info, *id, *body);
  LogOutcome(log, envelope, method, "Failed to update product from service", "product updated");
  util::HandleResponse(res, req, envelope, method);
}

void ProductHandler::DeleteProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::DeleteProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidProductID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidProductID),
                         method);
    return;
  }

  contract::Response envelope = service_.DeleteProduct(info, *id);
  LogOutcome(log, envelope, method, "Failed to delete product from service", "product deleted");
  util::HandleResponse(res, req, envelope, method);
}

}  // namespace korvel::handler
