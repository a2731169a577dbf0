/*
 * Serves the register and till-access routes by passing each request through one RegisterCall.
 * Path id, body or query, and validation are taken in that order, and a step that yields nothing
 * has already answered, so the method just returns. The service is reached only with input that
 * passed these steps. Its result goes straight into Answer, which takes success and failure alike,
 * so no method here inspects it.
 */
#include "internal/handler/register_handler.h"

#include "internal/contract/register.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

// Joined with the method name, for example "RegisterHandler::CreateRegister".
constexpr const char* kEntity = "RegisterHandler::";

// The list query: "page" and "limit" integers when given, "outlet_id" a UUID, "is_active" a
// boolean; anything else in them is refused.
Result<contract::ListRegistersRequest> BindListRegistersQuery(const http::Request& req) {
  contract::ListRegistersRequest out;
  // A request without these parameters asks for page 1 with a limit of 10. No range is applied
  // here; the values still go through ValidateListRegistersRequest.
  KORVEL_TRY(out.page, binding::QueryIntStrict(req, "page", 1));
  KORVEL_TRY(out.limit, binding::QueryIntStrict(req, "limit", 10));
  // An empty value, as in "outlet_id=", counts as not given and leaves the filter unset.
  if (auto outlet = binding::QueryString(req, "outlet_id"); outlet && !outlet->empty()) {
    KORVEL_TRY_WRAP(out.outlet_id, util::Uuid::Parse(*outlet), "outlet_id");
  }
  if (auto active = binding::QueryString(req, "is_active"); active && !active->empty()) {
    // The value is known to be present here, so an empty result means it could not be read.
    // Without the check below, such a value would silently drop the filter and list too much.
    out.is_active = binding::QueryBool(req, "is_active");
    if (!out.is_active) return Fail("is_active: not a boolean");
  }
  return out;
}

}  // namespace

void RegisterHandler::CreateRegister(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "CreateRegister");
  auto body = op.Bound(contract::BindCreateRegisterRequest(req.body));
  // The order of the two tests matters: the body is dereferenced only once it is known to be
  // bound.
  if (!body || !op.Valid(validator_.ValidateCreateRegisterRequest(*body))) return;
  op.Answer(service_.CreateRegister(op.Info(), *body), "register created");
}

void RegisterHandler::ListRegisters(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "ListRegisters");
  // The code is given here because the default one of RegisterCall speaks of a body, not a query.
  auto query = op.Bound(BindListRegistersQuery(req), constants::kCodeRegisterInvalidQuery);
  if (!query || !op.Valid(validator_.ValidateListRegistersRequest(*query))) return;
  op.Answer(service_.ListRegisters(op.Info(), *query), "registers listed");
}

void RegisterHandler::GetRegister(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "GetRegister");
  auto id = op.PathUuid();
  if (!id) return;
  op.Answer(service_.GetRegister(op.Info(), *id), "register read");
}

void RegisterHandler::UpdateRegister(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "UpdateRegister");
  auto id = op.PathUuid();
  if (!id) return;
  auto body = op.Bound(contract::BindUpdateRegisterRequest(req.body));
  if (!body || !op.Valid(validator_.ValidateUpdateRegisterRequest(*body))) return;
  op.Answer(service_.UpdateRegister(op.Info(), *id, *body), "register updated");
}

void RegisterHandler::DeleteRegister(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "DeleteRegister");
  auto id = op.PathUuid();
  if (!id) return;
  // One log text covers both outcomes, since this method does not look at which one the service
  // chose.
  op.Answer(service_.DeleteRegister(op.Info(), *id), "register deleted or deactivated");
}

void RegisterHandler::GetTillAccess(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "GetTillAccess");
  op.Answer(service_.GetTillAccess(op.Info()), "till access read");
}

void RegisterHandler::UpdateTillAccess(http::Request& req, http::Response& res) const {
  RegisterCall op(req, res, std::string(kEntity) + "UpdateTillAccess");
  // Replaces the default body code of RegisterCall, so a bad till-access body can be told from a
  // bad register body.
  auto body =
      op.Bound(contract::BindTillAccessRequest(req.body), constants::kCodeTillAccessInvalidBody);
  if (!body || !op.Valid(validator_.ValidateTillAccessRequest(*body))) return;
  op.Answer(service_.SetTillAccess(op.Info(), *body), "till access updated");
}

}  // namespace korvel::handler
