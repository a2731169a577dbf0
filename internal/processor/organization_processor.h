/*
 * Gives callers an abstract interface to organization handling, so that they depend on neither the
 * implementing class nor its queries. They obtain an instance from the factory function and call
 * const methods, which return either a value or an error. The result types come from the
 * organization models, and the repositories appear only in the factory's parameters.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/models/organization.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Onboarding and the administration of organizations.
class OrganizationProcessor {
 public:
  // Virtual because the factory hands out the implementation through a pointer to this base, which
  // is also how it gets destroyed.
  virtual ~OrganizationProcessor() = default;
  // Creates the organization, its admin user and its default outlet in one transaction: a
  // failure at any step leaves none of them behind.
  virtual Result<models::CreateOrganizationResponse> CreateOrganization(
      const appcontext::ContextInfo& ctx, const models::CreateOrganizationRequest& req) const = 0;
  virtual Result<models::OrganizationList> ListOrganizations(
      const appcontext::ContextInfo& ctx, const models::ListOrganizationsRequest& req) const = 0;
  virtual Result<models::OrganizationResponse> GetOrganizationByID(
      const appcontext::ContextInfo& ctx, const util::Uuid& id) const = 0;
  // Changes only the fields present in the request and answers with the organization as saved; an
  // address held by another organization is refused.
  virtual Result<models::OrganizationResponse> UpdateOrganization(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const models::UpdateOrganizationRequest& req) const = 0;
  virtual Status DeleteOrganization(const appcontext::ContextInfo& ctx,
                                    const util::Uuid& id) const = 0;
};

// The caller owns the returned object but must keep all four arguments alive for as long as it is
// used, since only references to them are stored.
std::unique_ptr<OrganizationProcessor> NewOrganizationProcessor(
    const repository::OrganizationRepository& organizations,
    const repository::OutletRepository& outlets, const repository::UserRepository& users,
    db::Database& database);

}  // namespace korvel::processor
