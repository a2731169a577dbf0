/*
 * Declares the concrete class behind the organization service interface. It keeps one reference to
 * an organization processor, and its five overrides create, list, fetch, update and delete
 * organizations. Each takes the request context and answers with a contract::Response, so a caller
 * gets success and failure through the same return type.
 */
#pragma once

#include "internal/processor/organization_processor.h"
#include "internal/service/organization_service.h"

namespace korvel::service {

class OrganizationServiceImpl final : public OrganizationService {
 public:
  explicit OrganizationServiceImpl(const processor::OrganizationProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateOrganization(
      const appcontext::ContextInfo& ctx,
      const contract::CreateOrganizationRequest& req) const override;
  contract::Response ListOrganizations(
      const appcontext::ContextInfo& ctx,
      const contract::ListOrganizationsRequest& req) const override;
  contract::Response GetOrganizationByID(const appcontext::ContextInfo& ctx,
                                         const util::Uuid& id) const override;
  contract::Response UpdateOrganization(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateOrganizationRequest& req) const override;
  contract::Response DeleteOrganization(const appcontext::ContextInfo& ctx,
                                        const util::Uuid& id) const override;

 private:
  // Borrowed, not owned: the processor must outlive this object. A reference member also means the
  // service cannot be assigned to.
  const processor::OrganizationProcessor& processor_;
};

}  // namespace korvel::service
