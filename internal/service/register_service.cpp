/*
 * Carries register and till access calls from the request context to the RegisterProcessor,
 * scoping each one to the caller's organization. Results pass through Wrapped, which leaves
 * register refusals untouched and puts the name of the step on other failures. Single-register
 * methods return the processor's result directly, while the list and till access methods unpack it
 * and build the contract answer. The service keeps nothing between calls except a reference to the
 * processor.
 */
#include "internal/service/register_service.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

// A refusal passes as it is; any other failure names the step that failed.
template <class T>
Result<T> Wrapped(const char* step, Result<T> result) {
  // The success test comes first because error() may be read only on a failed result. A refusal
  // must keep its code and text, since wrapping it would change what the caller is told.
  if (!result && !constants::IsRegisterRefusal(result.error().code)) {
    // The error is moved out, so `result` must not be used after this point.
    return Fail(Wrap(step, std::move(result.error())));
  }
  return result;
}

}  // namespace

class RegisterServiceImpl final : public RegisterService {
 public:
  explicit RegisterServiceImpl(const processor::RegisterProcessor& processor)
      : processor_(processor) {}

  Result<contract::RegisterResponse> CreateRegister(
      const appcontext::ContextInfo& ctx,
      const contract::CreateRegisterRequest& req) const override {
    return Wrapped("failed to create register", processor_.CreateRegister(ctx.OrganizationID, req));
  }
  Result<contract::RegisterResponse> GetRegister(const appcontext::ContextInfo& ctx,
                                                 const util::Uuid& id) const override {
    return Wrapped("failed to get register", processor_.GetRegister(ctx.OrganizationID, id));
  }
  Result<contract::RegisterResponse> UpdateRegister(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateRegisterRequest& req) const override {
    return Wrapped("failed to update register",
                   processor_.UpdateRegister(ctx.OrganizationID, id, req));
  }
  Result<contract::DeleteRegisterResponse> DeleteRegister(const appcontext::ContextInfo& ctx,
                                                          const util::Uuid& id) const override {
    return Wrapped("failed to delete register", processor_.DeleteRegister(ctx.OrganizationID, id));
  }
  Result<contract::ListRegistersResponse> ListRegisters(
      const appcontext::ContextInfo& ctx,
      const contract::ListRegistersRequest& req) const override {
    // Takes the filter part of the request as a copy, because the request itself is const.
    entities::RegisterListFilter filter = req;
    // Set after the copy so that the context's organization replaces whatever the filter held;
    // without this line the list would not be tied to the caller's organization.
    filter.organization_id = ctx.OrganizationID;
    // On failure the method returns here with the wrapped error, so the code below runs only with
    // a list in hand.
    KORVEL_TRY(auto listed, Wrapped("failed to list registers",
                                    processor_.ListRegisters(filter, req.page, req.limit)));
    contract::ListRegistersResponse out;
    out.registers = std::move(listed.registers);
    out.total_count = listed.total;
    // Page and limit are echoed as the request gave them, the same values the processor was called
    // with, so the page count below matches the list.
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(listed.total, req.limit);
    return out;
  }
  Result<contract::TillAccessResponse> GetTillAccess(
      const appcontext::ContextInfo& ctx) const override {
    KORVEL_TRY(auto roles, Wrapped("failed to get till access",
                                   processor_.GetTillStaffRoles(ctx.OrganizationID)));
    return contract::TillAccessResponse{std::move(roles)};
  }
  Result<contract::TillAccessResponse> SetTillAccess(
      const appcontext::ContextInfo& ctx, const contract::TillAccessRequest& req) const override {
    // A request without till_staff_roles is passed on as an empty list, so the processor cannot
    // tell a missing field from an empty one. The answer carries the roles the processor returns,
    // not those of the request.
    KORVEL_TRY(auto roles, Wrapped("failed to set till access",
                                   processor_.SetTillStaffRoles(
                                       ctx.OrganizationID,
                                       req.till_staff_roles.value_or(std::vector<std::string>{}))));
    return contract::TillAccessResponse{std::move(roles)};
  }

 private:
  // Borrowed: whoever calls NewRegisterService keeps the processor alive for as long as the
  // service.
  const processor::RegisterProcessor& processor_;
};

std::unique_ptr<RegisterService> NewRegisterService(const processor::RegisterProcessor& processor) {
  return std::make_unique<RegisterServiceImpl>(processor);
}

}  // namespace korvel::service
