/*
 * Runs the till session operations as the signed-in user. CallerOf turns the request context into
 * the models::TillCaller that the processor receives for opening, closing and reading a session
 * and for cash movements. Listing takes another path: it sends a filter tied to the organization
 * and builds a paged answer. Failures from both paths go through Wrapped, which keeps register
 * refusals as they are and names the step on the rest.
 */
#include "internal/service/register_session_service.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

// Takes the result by value so that a success or refusal can be handed back whole, and the error
// of another failure can be moved into the wrapped one.
template <class T>
Result<T> Wrapped(const char* step, Result<T> result) {
  if (!result && !constants::IsRegisterRefusal(result.error().code)) {
    return Fail(Wrap(step, std::move(result.error())));
  }
  return result;
}

// The signed-in user as the till rules see them.
models::TillCaller CallerOf(const appcontext::ContextInfo& ctx) {
  // The values are matched by position, so this order must follow models::TillCaller; a swap of
  // two values of the same type would compile unnoticed.
  return {ctx.UserID, ctx.OrganizationID, ctx.UserRole, ctx.UserOutletID};
}

}  // namespace

class RegisterSessionServiceImpl final : public RegisterSessionService {
 public:
  explicit RegisterSessionServiceImpl(const processor::RegisterSessionProcessor& processor)
      : processor_(processor) {}

  Result<contract::RegisterSessionResponse> OpenSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& register_id,
      const contract::OpenRegisterSessionRequest& req) const override {
    // The processor gets the whole caller, not only the organization, so user, role and outlet are
    // at hand when it decides.
    return Wrapped("failed to open register session",
                   processor_.OpenSession(CallerOf(ctx), register_id, req));
  }
  Result<contract::CashMovementResponse> AddCashMovement(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CreateCashMovementRequest& req) const override {
    return Wrapped("failed to record cash movement",
                   processor_.AddCashMovement(CallerOf(ctx), session_id, req));
  }
  Result<contract::RegisterSessionResponse> CloseSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CloseRegisterSessionRequest& req) const override {
    return Wrapped("failed to close register session",
                   processor_.CloseSession(CallerOf(ctx), session_id, req));
  }
  Result<contract::RegisterSessionResponse> GetSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id) const override {
    return Wrapped("failed to get register session",
                   processor_.GetSession(CallerOf(ctx), session_id));
  }
  Result<contract::ListRegisterSessionsResponse> ListSessions(
      const appcontext::ContextInfo& ctx,
      const contract::ListRegisterSessionsRequest& req) const override {
    // Copies the filter part of the const request so that the organization can be set on it.
    entities::RegisterSessionListFilter filter = req;
    // This is the only caller detail the list receives: no TillCaller is passed, so role and
    // outlet from the context do not narrow the result here.
    filter.organization_id = ctx.OrganizationID;
    KORVEL_TRY(auto listed, Wrapped("failed to list register sessions",
                                    processor_.ListSessions(filter, req.page, req.limit)));
    contract::ListRegisterSessionsResponse out;
    out.sessions = std::move(listed.sessions);
    out.total_count = listed.total;
    out.page = req.page;
    out.limit = req.limit;
    // Computed from the total over all pages and not from the number of sessions returned, which
    // covers one page at the requested limit.
    out.total_pages = binding::TotalPages(listed.total, req.limit);
    return out;
  }

 private:
  // Not owned; it has to stay valid until the service is destroyed.
  const processor::RegisterSessionProcessor& processor_;
};

std::unique_ptr<RegisterSessionService> NewRegisterSessionService(
    const processor::RegisterSessionProcessor& processor) {
  return std::make_unique<RegisterSessionServiceImpl>(processor);
}

}  // namespace korvel::service
