/*
 * Serves the category routes by turning an HTTP request into a checked call on the category
 * service. Each handler takes the caller's identity from the request context, then reads its path
 * id, query or body. Input that cannot be read, or that the validator turns down, is answered at
 * once and the service is not called. Otherwise the service result goes to
 * ReplyWithServiceOutcome, the single exit for both success and failure.
 */
#include "internal/handler/category_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

// Shared by the get, update and delete handlers, so they refuse a bad path id with the same text.
constexpr const char* kInvalidCategoryID = "Invalid category ID";

// A query text that narrows the list; absent or empty does not.
std::optional<std::string> QueryTextGiven(const http::Request& req, std::string_view key) {
  auto text = binding::QueryString(req, key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

void CategoryHandler::CreateCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::CreateCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // Binding must succeed before validation, which works on the bound value. The binding error's
  // own message is passed on here, while UpdateCategory passes the fixed kInvalidRequestBody.
  auto body = contract::BindCreateCategoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateCreateCategoryRequest(&*body); !valid) {
    RejectInvalid(res, req, method, valid.error());
    return;
  }

  // The service call is an argument, so it has finished before the helper starts; the helper
  // receives only its result.
  ReplyWithServiceOutcome(res, req, log, service_.CreateCategory(info, *body), method,
                          "Failed to create category from service", "category created");
}

void CategoryHandler::ListCategories(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::ListCategories";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListCategoriesRequest list;
  // Taken from the request context and not from a query key, so the query string has no say in
  // which organization is listed.
  list.organization_id = info.OrganizationID;
  // With neither key sent, the request is for page 1 with a limit of 10.
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  list.search = QueryTextGiven(req, "search");
  list.business_type = QueryTextGiven(req, "business_type");

  // Runs after all fields are filled, so the defaults above are validated like values the client
  // sent.
  if (auto valid = validator_.ValidateListCategoriesRequest(&list); !valid) {
    // This variant is given the logger; the create and update handlers use RejectInvalid, which is
    // not.
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.ListCategories(info, list), method,
                          "Failed to list categories from service", "categories listed");
}

void CategoryHandler::GetCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::GetCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCategoryID);
  // PathIdOrReject has already replied when it returns no id, so the handler just stops.
  if (!id) return;

  ReplyWithServiceOutcome(res, req, log, service_.GetCategoryByID(info, *id), method,
                          "Failed to get category from service", "category retrieved");
}

void CategoryHandler::UpdateCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::UpdateCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // The id is checked before the body, so a request with both wrong is answered for the id alone.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCategoryID);
  if (!id) return;
  auto body = contract::BindUpdateCategoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), kInvalidRequestBody);
    return;
  }
  if (auto valid = validator_.ValidateUpdateCategoryRequest(&*body); !valid) {
    RejectInvalid(res, req, method, valid.error());
    return;
  }

  // The category to change is named by the path id, passed separately from the body.
  ReplyWithServiceOutcome(res, req, log, service_.UpdateCategory(info, *id, *body), method,
                          "Failed to update category from service", "category updated");
}

void CategoryHandler::DeleteCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::DeleteCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCategoryID);
  if (!id) return;

  ReplyWithServiceOutcome(res, req, log, service_.DeleteCategory(info, *id), method,
                          "Failed to delete category from service", "category deleted");
}

}  // namespace korvel::handler
