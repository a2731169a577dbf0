/*
 * Serves the routes that open, close, read and list register sessions and record cash movements in
 * them. It shares RegisterCall with the register routes, so refusals look the same on both. A
 * method takes the path id first, then the body or query, then validation, and returns as soon as
 * one of them yields nothing, because the reply is then written. Only after that is the service
 * called, and Answer turns its result into the reply.
 */
#include "internal/handler/register_session_handler.h"

#include <chrono>
#include <string>

#include "internal/contract/register_session.h"
#include "internal/http/binding.h"
#include "internal/util/time.h"

namespace korvel::handler {

namespace {

constexpr const char* kEntity = "RegisterSessionHandler::";

// The list query: "page" and "limit" integers, "register_id" and "outlet_id" UUIDs, "status"
// open or closed, "date_from" and "date_to" days (YYYY-MM-DD, both ends included) of the
// opening time; a value that does not read as its kind is refused.
Result<contract::ListRegisterSessionsRequest> BindListSessionsQuery(const http::Request& req) {
  contract::ListRegisterSessionsRequest out;
  KORVEL_TRY(out.page, binding::QueryIntStrict(req, "page", 1));
  KORVEL_TRY(out.limit, binding::QueryIntStrict(req, "limit", 10));
  // Treats a missing parameter and an empty one alike, so "status=" sets no filter and is not an
  // error.
  const auto given = [&](const char* key) -> std::optional<std::string> {
    auto value = binding::QueryString(req, key);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  if (auto v = given("register_id")) {
    KORVEL_TRY_WRAP(out.register_id, util::Uuid::Parse(*v), "register_id");
  }
  if (auto v = given("outlet_id")) {
    KORVEL_TRY_WRAP(out.outlet_id, util::Uuid::Parse(*v), "outlet_id");
  }
  if (auto v = given("status")) {
    // An unknown word gives no value. It is refused here, as an unset status would otherwise mean
    // sessions of either state.
    out.status = util::ParseText<entities::SessionStatus>(*v);
    if (!out.status) return Fail("status: must be open or closed");
  }
  if (auto v = given("date_from")) {
    KORVEL_TRY_WRAP(out.opened_from, util::ParseDate(*v), "date_from");
  }
  if (auto v = given("date_to")) {
    KORVEL_TRY_WRAP(const util::Time day, util::ParseDate(*v), "date_to");
    // Moves the bound to the end of the day named: a date_to of the 5th becomes the start of the
    // 6th, so a session opened late on the 5th still counts. The bound must therefore be compared
    // as exclusive, or one opened exactly at the start of the 6th would slip in.
    out.opened_to = day + std::chrono::hours(24);
  }
  return out;
}

}  // namespace

void RegisterSessionHandler::OpenSession(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "OpenSession");
  auto id = op.PathUuid();
  if (!id) return;
  // A till may open empty: no body is no float.
  auto body = op.Bound(req.body.empty() ? Result<contract::OpenRegisterSessionRequest>(
                                              contract::OpenRegisterSessionRequest{})
                                        : contract::BindOpenRegisterSessionRequest(req.body));
  // The default request made from an empty body passes through the validator just like a bound
  // one.
  if (!body || !op.Valid(validator_.ValidateOpenRequest(*body))) return;
  op.Answer(service_.OpenSession(op.Info(), *id, *body), "register session opened");
}

void RegisterSessionHandler::AddCashMovement(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "AddCashMovement");
  auto id = op.PathUuid();
  if (!id) return;
  // Unlike in OpenSession, an empty body gets no special treatment and goes to the binder as it
  // is. CloseSession does the same.
  auto body = op.Bound(contract::BindCreateCashMovementRequest(req.body));
  if (!body || !op.Valid(validator_.ValidateCashMovementRequest(*body))) return;
  op.Answer(service_.AddCashMovement(op.Info(), *id, *body), "cash movement recorded");
}

void RegisterSessionHandler::CloseSession(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "CloseSession");
  auto id = op.PathUuid();
  if (!id) return;
  auto body = op.Bound(contract::BindCloseRegisterSessionRequest(req.body));
  if (!body || !op.Valid(validator_.ValidateCloseRequest(*body))) return;
  op.Answer(service_.CloseSession(op.Info(), *id, *body), "register session closed");
}

void RegisterSessionHandler::GetSession(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "GetSession");
  auto id = op.PathUuid();
  if (!id) return;
  op.Answer(service_.GetSession(op.Info(), *id), "register session read");
}

void RegisterSessionHandler::ListSessions(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "ListSessions");
  // Names the query code, since the default of Bound is the one for a body.
  auto query = op.Bound(BindListSessionsQuery(req), constants::kCodeRegisterInvalidQuery);
  if (!query || !op.Valid(validator_.ValidateListRequest(*query))) return;
  op.Answer(service_.ListSessions(op.Info(), *query), "register sessions listed");
}

}  // namespace korvel::handler
