/*
 * Declares the outlet implementation, which works on one repository and the database handle. The
 * public methods mirror the interface, and the private loader is the shared gate for operations on
 * a single outlet. No outlet is kept between calls, so each of them reads the current row.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/outlet_processor.h"
#include "internal/repository/outlet_repository.h"

namespace korvel::processor {

class OutletProcessorImpl final : public OutletProcessor {
 public:
  // Keeps references only, so both arguments must live longer than the processor.
  OutletProcessorImpl(db::Database& database, const repository::OutletRepository& outlets)
      : db_(database), outlets_(outlets) {}

  Result<OutletList> ListOutletsByOrganization(const appcontext::ContextInfo& ctx,
                                               const util::Uuid& organization_id, int64_t page,
                                               int64_t limit) const override;
  Result<models::OutletResponse> GetOutletByID(const appcontext::ContextInfo& ctx,
                                               const util::Uuid& organization_id,
                                               const util::Uuid& outlet_id) const override;
  Result<models::OutletResponse> UpdateOutlet(
      const appcontext::ContextInfo& ctx, const util::Uuid& outlet_id,
      const models::UpdateOutletRequest& req) const override;
  Result<models::OutletResponse> CreateOutlet(
      const appcontext::ContextInfo& ctx, const models::CreateOutletRequest& req) const override;
  Status DeleteOutlet(const appcontext::ContextInfo& ctx,
                      const util::Uuid& outlet_id) const override;

 private:
  // The outlet, when it exists and belongs to `organization_id`; otherwise
  // "outlet not found: record not found" (or the lookup's own error).
  Result<entities::Outlet> LoadOwned(const util::Uuid& organization_id,
                                     const util::Uuid& outlet_id) const;

  // Handed to the repository as the first argument of each call; the outlet operations open no
  // transaction of their own.
  db::Database& db_;
  const repository::OutletRepository& outlets_;
};

}  // namespace korvel::processor
