/*
 * Answers organization requests with finished envelopes built from processor results. The context
 * and the request go to the processor as they came, and its result is tested before any value is
 * read. Creation and listing assemble a reply from several parts, while fetching and updating send
 * the record itself. Nothing is remembered between calls.
 */
#include "internal/service/organization_service.h"

#include "internal/service/organization_service.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

// Local to this source file through the unnamed namespace, so it does not collide with a constant
// of the same name elsewhere.
constexpr const char* kEntity = "organization_service";

// Only the message is taken from the error; code and entity are the same for every failure of this
// service.
contract::Response ServiceError(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

class OrganizationServiceImpl final : public OrganizationService {
 public:
  explicit OrganizationServiceImpl(const processor::OrganizationProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateOrganization(
      const appcontext::ContextInfo& ctx,
      const contract::CreateOrganizationRequest& req) const override {
    auto created = processor_.CreateOrganization(ctx, req);
    if (!created) return ServiceError(created.error());
    contract::CreateOrganizationResponse reply;
    // The parts are moved out because the result is local and not used again after the reply is
    // built.
    reply.organization = std::move(created->organization);
    reply.admin_user = std::move(created->admin_user);
    // Must come before the line that clears the business type, since this assignment replaces the
    // whole outlet.
    reply.default_outlet = contract::OutletResponse::Shown(created->default_outlet);
    // Onboarding shows the new outlet without a business type; only the outlet routes name one.
    reply.default_outlet.business_type = "";
    return contract::BuildSuccessResponse(reply);
  }

  contract::Response ListOrganizations(
      const appcontext::ContextInfo& ctx,
      const contract::ListOrganizationsRequest& req) const override {
    auto found = processor_.ListOrganizations(ctx, req);
    if (!found) return ServiceError(found.error());
    contract::ListOrganizationsResponse reply;
    reply.organizations = std::move(found->organizations);
    // Still valid after the move above, which took the organizations but not the total.
    reply.total_count = found->total;
    // Page and limit repeat the request, and the page count uses that same limit, so the three
    // figures agree.
    reply.page = req.page;
    reply.limit = req.limit;
    reply.total_pages = binding::TotalPages(found->total, req.limit);
    return contract::BuildSuccessResponse(reply);
  }

  contract::Response GetOrganizationByID(const appcontext::ContextInfo& ctx,
                                         const util::Uuid& id) const override {
    auto organization = processor_.GetOrganizationByID(ctx, id);
    if (!organization) return ServiceError(organization.error());
    return contract::BuildSuccessResponse(*organization);
  }

  contract::Response UpdateOrganization(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateOrganizationRequest& req) const override {
    auto organization = processor_.UpdateOrganization(ctx, id, req);
    if (!organization) return ServiceError(organization.error());
    return contract::BuildSuccessResponse(*organization);
  }

  contract::Response DeleteOrganization(const appcontext::ContextInfo& ctx,
                                        const util::Uuid& id) const override {
    // A successful delete has no record to return, so the reply is an object with a fixed message.
    auto deleted = processor_.DeleteOrganization(ctx, id);
    if (!deleted) return ServiceError(deleted.error());
    contract::Json data = contract::Json::object();
    data["message"] = "Organization deleted successfully";
    return contract::BuildSuccessResponse(std::move(data));
  }

 private:
  // Borrowed from the caller of the factory; it must outlive this service.
  const processor::OrganizationProcessor& processor_;
};

std::unique_ptr<OrganizationService> NewOrganizationService(
    const processor::OrganizationProcessor& processor) {
  return std::make_unique<OrganizationServiceImpl>(processor);
}

}  // namespace korvel::service
