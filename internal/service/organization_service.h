/*
 * Interface for creating organizations and managing them afterwards. The operations take the
 * request context first and answer an envelope for success and failure alike, so callers have no
 * error value to handle.
 */
#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/organization.h"
#include "internal/http/envelope.h"
#include "internal/processor/organization_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Onboarding and the administration of organizations. Every operation returns a finished
// envelope; a processor failure becomes one entry {code "900", entity "organization_service"}.
class OrganizationService {
 public:
  // Allows deletion of the concrete service through the unique_ptr the factory returns.
  virtual ~OrganizationService() = default;
  // One call answers the new organization together with its admin user and default outlet.
  virtual contract::Response CreateOrganization(
      const appcontext::ContextInfo& ctx, const contract::CreateOrganizationRequest& req) const = 0;
  virtual contract::Response ListOrganizations(
      const appcontext::ContextInfo& ctx, const contract::ListOrganizationsRequest& req) const = 0;
  virtual contract::Response GetOrganizationByID(const appcontext::ContextInfo& ctx,
                                                 const util::Uuid& id) const = 0;
  virtual contract::Response UpdateOrganization(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateOrganizationRequest& req) const = 0;
  virtual contract::Response DeleteOrganization(const appcontext::ContextInfo& ctx,
                                                const util::Uuid& id) const = 0;
};

// The caller owns the service but not the processor, which is kept by reference and must live
// longer.
std::unique_ptr<OrganizationService> NewOrganizationService(
    const processor::OrganizationProcessor& processor);

}  // namespace korvel::service
