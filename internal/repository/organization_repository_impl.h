/*
 * Declares the stateless implementation of the organization repository, whose methods run on the
 * executor passed to each call.
 */
#pragma once

#include "internal/repository/organization_repository.h"

namespace korvel::repository {

class OrganizationRepositoryImpl final : public OrganizationRepository {
 public:
  Result<entities::Organization> Create(db::Executor& ex,
                                        entities::Organization organization) const override;
  Result<entities::Organization> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::Organization> GetByEmail(db::Executor& ex,
                                            std::string_view email) const override;
  // Takes the record by value, as Create does, so the caller's copy keeps its old values; the
  // stored state, including the new updated_at, is in the result.
  Result<entities::Organization> Update(db::Executor& ex,
                                        entities::Organization organization) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Result<OrganizationPage> List(db::Executor& ex, const OrganizationFilter& filter, int64_t limit,
                                int64_t offset) const override;
};

}  // namespace korvel::repository
