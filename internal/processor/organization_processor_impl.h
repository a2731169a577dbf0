/*
 * Declares the repository-backed implementation of the organization interface. It holds references
 * to three repositories and the database and has no other state, so what one call learns is not
 * cached for the next. Onboarding uses all three repositories; the remaining operations need only
 * the one for organizations.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/organization_processor.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/user_repository.h"

namespace korvel::processor {

class OrganizationProcessorImpl final : public OrganizationProcessor {
 public:
  // Nothing is copied or owned: the repositories and the database must outlive this object.
  OrganizationProcessorImpl(const repository::OrganizationRepository& organizations,
                            const repository::OutletRepository& outlets,
                            const repository::UserRepository& users, db::Database& database)
      : organizations_(organizations), outlets_(outlets), users_(users), db_(database) {}

  Result<models::CreateOrganizationResponse> CreateOrganization(
      const appcontext::ContextInfo& ctx,
      const models::CreateOrganizationRequest& req) const override;
  Result<models::OrganizationList> ListOrganizations(
      const appcontext::ContextInfo& ctx,
      const models::ListOrganizationsRequest& req) const override;
  Result<models::OrganizationResponse> GetOrganizationByID(const appcontext::ContextInfo& ctx,
                                                           const util::Uuid& id) const override;
  Result<models::OrganizationResponse> UpdateOrganization(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const models::UpdateOrganizationRequest& req) const override;
  Status DeleteOrganization(const appcontext::ContextInfo& ctx,
                            const util::Uuid& id) const override;

 private:
  const repository::OrganizationRepository& organizations_;
  const repository::OutletRepository& outlets_;
  const repository::UserRepository& users_;
  // The methods are const yet can start transactions, since constness of the object does not
  // extend to what a reference member refers to.
  db::Database& db_;
};

}  // namespace korvel::processor
