#pragma once

// The API document's entry of each route (RouteRef::Doc): who may call it, what it takes and
// answers, and how it fails, built from a few shapes shared by route families.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/constants/http_errors.h"
#include "internal/constants/journal_codes.h"
#include "internal/http/engine.h"
#include "internal/service/payment_method_service.h"
#include "internal/validator/customer_validator.h"

namespace korvel::router {

using http::Access;
using http::ErrorShape;
using http::QueryParam;
using http::ReplyShape;
using http::RouteDoc;

inline const std::vector<std::string> kStaff{"admin", "manager"};
inline const std::vector<std::string> kSuperAdmin{"superadmin"};
// The report periods.
inline constexpr std::array<std::string_view, 3> kPeriods{"day", "week", "month"};
inline const std::vector<std::string> kCustomerCodes{
    validator::kCustomerValidationError, validator::kCustomerInvalidName,
    validator::kCustomerInvalidEmail,    validator::kCustomerInvalidPhone,
    validator::kCustomerInvalidAddress,  validator::kCustomerMissingFields,
    validator::kCustomerInvalidSearch,   validator::kCustomerInvalidSortField,
    validator::kCustomerInvalidSortOrder};
inline const std::vector<std::string> kAdmin{"admin"};
// What an order, payment or payment refund naming a register session may be refused with.
inline const std::vector<std::string> kSessionRefusals{constants::kCodeSessionNotFound,
                                                       constants::kCodeSessionClosed,
                                                       constants::kCodeSessionOtherOutlet};
inline const std::vector<std::string> kPaymentMethodCodes{
    service::kPaymentMethodCreateError, service::kPaymentMethodNotFound,
    service::kPaymentMethodListError, service::kPaymentMethodUpdateError,
    service::kPaymentMethodDeleteError};

// "page:integer limit:integer search outlet_id:uuid": query keys with their JSON type (text
// when none; uuid and date are texts of that format).
std::vector<QueryParam> Query(std::string_view fields);
// The texts a query key takes.
std::vector<QueryParam> OneOf(std::vector<QueryParam> query, std::string_view name,
                              std::span<const std::string_view> texts);
RouteDoc Roles(const std::vector<std::string>& roles, std::string summary, std::string reply,
               std::string body = "", std::vector<QueryParam> query = {});
RouteDoc Staff(std::string summary, std::string reply, std::string body = "",
               std::vector<QueryParam> query = {});
RouteDoc AnyUser(std::string summary, std::string reply, std::string body = "");
RouteDoc Public(std::string summary, std::string reply, std::string body = "");
// Failures are ErrorResponse with these statuses (the user, token and printer routes).
RouteDoc DirectErrors(RouteDoc doc, std::vector<int> statuses);
// The reply is the bare record (SuccessResponse when none) instead of the envelope, and so
// are failures.
RouteDoc Direct(RouteDoc doc, int status = 200, std::vector<int> errors = {400, 500});
RouteDoc OwnToken(std::string summary, std::string reply);
RouteDoc Raw(std::string summary, std::string reply, std::string content_type = "application/json");
// The order, payment and report routes: word codes, the operation as entity.
RouteDoc Words(RouteDoc doc);
// Takes the Idempotency-Key header.
RouteDoc Idempotent(RouteDoc doc);
// The domain answers codes of its own too.
RouteDoc WithCodes(RouteDoc doc, std::vector<std::string> codes);
// The reply is {success, message, data} instead of the envelope; failures {success, message,
// error} with 400 or 500.
RouteDoc Transformer(RouteDoc doc, int status = 200);
// The body is a multipart form instead of JSON.
RouteDoc Upload(RouteDoc doc);
// The readiness document, answered with 503 too.
RouteDoc NotReady(RouteDoc doc);
// The variant routes: a word code per refusal at its own status, the operation as entity; every
// one of them answers a malformed path or body and a failure inside the service.
RouteDoc Variants(RouteDoc doc, std::vector<std::string> refusals);
// The journal routes: a query that cannot be read, an outlet of no record, a failure inside the
// service, and whatever else the route names.
RouteDoc Journal(RouteDoc doc, std::vector<std::string> refusals = {});
RouteDoc Customers(RouteDoc doc);
// Also for the till staff roles the organization lists (RequireTillRole).
RouteDoc Till(RouteDoc doc);
// The order family's entry of a domain that refuses with codes of its own (each at its own
// status, constants/http_errors.h): those codes, and "internal_error" for a failure inside the
// service; the operation is the entity.
RouteDoc Refusals(RouteDoc doc, std::vector<std::string> codes);

}  // namespace korvel::router
