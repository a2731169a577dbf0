/*
 * Handles the creation, listing, reading, updating and deletion of products. Each handler builds a
 * logger and the caller's info from the request context, checks its input and passes the result to
 * the service along with that info. List filters are lenient: a text that is empty or a price that
 * does not parse leaves its filter unset, and the validator then judges the assembled request.
 * Replies go through ReplyWithServiceOutcome, which here also receives a text for success.
 */
#include "internal/handler/product_handler.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidProductID = "Invalid product ID";

// A query text that narrows the list; absent or empty does not.
std::optional<std::string> QueryTextGiven(const http::Request& req, std::string_view key) {
  auto text = binding::QueryString(req, key);
  // Folds "present but empty" into "absent", so callers can assign the result directly without a
  // test of their own.
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// A finite decimal number; nullopt when the key is absent or the text does not parse whole.
std::optional<double> QueryDecimal(const http::Request& req, std::string_view key) {
  auto text = binding::QueryString(req, key);
  // Besides treating empty text as no number, this guarantees that *begin below reads a real
  // character.
  if (!text || text->empty()) return std::nullopt;
  double value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  // A leading plus sign is part of a decimal number; a sign after it is not.
  if (*begin == '+') {
    // std::from_chars does not accept a leading plus, so it is skipped by hand: "+12.5" gives
    // 12.5. A lone "+" leaves nothing to parse, and "+-3" would otherwise pass as -3.
    ++begin;
    if (begin == end || *begin == '-' || *begin == '+') return std::nullopt;
  }
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Three ways to fail: "1e999" is out of range, "12.5kg" stops before the end of the text, and
  // "inf" parses but is not finite.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

void ProductHandler::CreateProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::CreateProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto body = contract::BindCreateProductRequest(req.body);
  // *body may be used only after this check; both the validator and the service depend on it.
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateCreateProductRequest(&*body); !valid) {
    // RejectInvalid is called without the logger, whereas ListProducts uses the logging variant
    // for its validation failures.
    RejectInvalid(res, req, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.CreateProduct(info, *body), method,
                          "Failed to create product from service", "product created");
}

void ProductHandler::ListProducts(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::ListProducts";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListProductsRequest list;
  // Comes from the caller's context, so the query has no say in which organization is listed.
  list.organization_id = info.OrganizationID;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  list.search = QueryTextGiven(req, "search");
  list.business_type = QueryTextGiven(req, "business_type");
  list.category_id = binding::QueryUuid(req, "category_id");
  list.is_active = binding::QueryBool(req, "is_active");
  // ?min_price=abc does not fail the request: QueryDecimal returns nullopt and the list has no
  // lower bound. A negative number does parse, so judging it is left to the validation below.
  list.price_min = QueryDecimal(req, "min_price");
  list.price_max = QueryDecimal(req, "max_price");

  // Must stay after all the filters are assigned, because it checks the whole request; the same
  // object then goes to the service.
  if (auto valid = validator_.ValidateListProductsRequest(&list); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.ListProducts(info, list), method,
                          "Failed to list products from service", "products listed");
}

void ProductHandler::GetProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::GetProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // The helper both parses the id and handles the rejection, so an empty result calls only for a
  // return.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidProductID);
  if (!id) return;

  ReplyWithServiceOutcome(res, req, log, service_.GetProductByID(info, *id), method,
                          "Failed to get product from service", "product retrieved");
}

void ProductHandler::UpdateProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::UpdateProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // Checked before the body is bound, so a bad id is reported even when the body is malformed too.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidProductID);
  if (!id) return;
  auto body = contract::BindUpdateProductRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), kInvalidRequestBody);
    return;
  }
  if (auto valid = validator_.ValidateUpdateProductRequest(&*body); !valid) {
    RejectInvalid(res, req, method, valid.error());
    return;
  }

  // The id comes from the path and is passed apart from the body, so the path decides which
  // product is updated.
  ReplyWithServiceOutcome(res, req, log, service_.UpdateProduct(info, *id, *body), method,
                          "Failed to update product from service", "product updated");
}

void ProductHandler::DeleteProduct(http::Request& req, http::Response& res) const {
  const std::string method = "ProductHandler::DeleteProduct";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidProductID);
  if (!id) return;

  // Reached only with a parsed id; the caller's info goes with it, as in the other product calls.
  ReplyWithServiceOutcome(res, req, log, service_.DeleteProduct(info, *id), method,
                          "Failed to delete product from service", "product deleted");
}

}  // namespace korvel::handler
