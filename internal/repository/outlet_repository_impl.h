/*
 * Declares the concrete outlet repository behind the OutletRepository interface. The class
 * declares no data members, so nothing carries over from one call to the next, and the executor
 * passed in decides whether a call takes part in an open transaction.
 */
#pragma once

#include "internal/repository/outlet_repository.h"

namespace korvel::repository {

// Being final, it cannot be derived from; a substitute has to implement OutletRepository itself.
class OutletRepositoryImpl final : public OutletRepository {
 public:
  Result<entities::Outlet> Create(db::Executor& ex, entities::Outlet outlet) const override;
  Result<entities::Outlet> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::Outlet> GetWithOrders(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::Outlet>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Result<OutletPage> GetByOrganizationIDWithPagination(db::Executor& ex,
                                                       const util::Uuid& organization_id,
                                                       int64_t limit,
                                                       int64_t offset) const override;
  // Takes the outlet by value, so the caller's object keeps its old updated_at; the refreshed row
  // is the one in the result.
  Result<entities::Outlet> Update(db::Executor& ex, entities::Outlet outlet) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id, bool active) const override;
  Result<OutletPage> List(db::Executor& ex, const OutletFilter& filter, int64_t limit,
                          int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const OutletFilter& filter) const override;
};

}  // namespace korvel::repository
