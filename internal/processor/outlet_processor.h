#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/models/outlet.h"
#include "internal/repository/outlet_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

struct OutletList {
  std::vector<models::OutletResponse> outlets;
  int64_t total = 0;
};

// Business rules of outlets. An outlet is visible to and changeable by its own organization
// only; another organization's outlet is answered exactly like one that does not exist.
class OutletProcessor {
 public:
  virtual ~OutletProcessor() = default;
  virtual Result<OutletList> ListOutletsByOrganization(const appcontext::ContextInfo& ctx,
                                                       const util::Uuid& organization_id,
                                                       int64_t page, int64_t limit) const = 0;
  virtual Result<models::OutletResponse> GetOutletByID(const appcontext::ContextInfo& ctx,
                                                       const util::Uuid& organization_id,
                                                       const util::Uuid& outlet_id) const = 0;
  virtual Result<models::OutletResponse> UpdateOutlet(
      const appcontext::ContextInfo& ctx, const util::Uuid& outlet_id,
      const models::UpdateOutletRequest& req) const = 0;
  // Creates an outlet in the caller's organization (the request's organization is ignored).
  virtual Result<models::OutletResponse> CreateOutlet(
      const appcontext::ContextInfo& ctx, const models::CreateOutletRequest& req) const = 0;
  virtual Status DeleteOutlet(const appcontext::ContextInfo& ctx,
                              const util::Uuid& outlet_id) const = 0;
};

std::unique_ptr<OutletProcessor> NewOutletProcessor(db::Database& database,
                                                    const repository::OutletRepository& outlets);

}  // namespace korvel::processor
