#include "internal/handler/category_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/util/binding.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kEntityRequest = "request";
constexpr const char* kInvalidCategoryID = "Invalid category ID";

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

}  // namespace

void CategoryHandler::CreateCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::CreateCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto body = contract::BindCreateCategoryRequest(req.body);
  if (!body) {
    log.Errorf(body.error(), method + " -> request binding failed");
    util::HandleResponse(res, req, RequestError(constants::kCodeMissingInput, body.error().message),
                         method);
    return;
  }
  if (auto valid = validator_.ValidateCreateCategoryRequest(&*body); !valid) {
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.CreateCategory(info, *body);
  LogOutcome(log, envelope, method, "Failed to create category from service", "category created");
  util::HandleResponse(res, req, envelope, method);
}

void CategoryHandler::ListCategories(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::ListCategories";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListCategoriesRequest list;
  list.organization_id = info.OrganizationID;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  list.search = binding::QueryString(req, "search").value_or("");
  list.business_type = binding::QueryString(req, "business_type").value_or("");

  if (auto valid = validator_.ValidateListCategoriesRequest(&list); !valid) {
    log.Errorf(valid.error(), method + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.ListCategories(info, list);
  LogOutcome(log, envelope, method, "Failed to list categories from service", "categories listed");
  util::HandleResponse(res, req, envelope, method);
}

void CategoryHandler::GetCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::GetCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidCategoryID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidCategoryID),
                         method);
    return;
  }

  contract::Response envelope = service_.GetCategoryByID(info, *id);
  LogOutcome(log, envelope, method, "Failed to get category from service", "category retrieved");
  util::HandleResponse(res, req, envelope, method);
}

void CategoryHandler::UpdateCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::UpdateCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidCategoryID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidCategoryID),
                         method);
    return;
  }
  auto body = contract::BindUpdateCategoryRequest(req.body);
  if (!body) {
    log.Errorf(body.error(), method + " -> request binding failed");
    util::HandleResponse(
        res, req, RequestError(constants::kCodeMissingInput, "Invalid request body"), method);
    return;
  }
  if (auto valid = validator_.ValidateUpdateCategoryRequest(&*body); !valid) {
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.UpdateCategory(info, *id, *body);
  LogOutcome(log, envelope, method, "Failed to update category from service", "category updated");
  util::HandleResponse(res, req, envelope, method);
}

void CategoryHandler::DeleteCategory(http::Request& req, http::Response& res) const {
  const std::string method = "CategoryHandler::DeleteCategory";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> " + kInvalidCategoryID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidCategoryID),
                         method);
    return;
  }

  contract::Response envelope = service_.DeleteCategory(info, *id);
  LogOutcome(log, envelope, method, "Failed to delete category from service", "category deleted");
  util::HandleResponse(res, req, envelope, method);
}

}  // namespace korvel::handler
