#pragma once

#include <memory>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/contract/sync.h"
#include "internal/models/sync.h"
#include "internal/processor/sync_processor.h"
#include "internal/util/error.h"

namespace korvel::service {

// Hands the sales of one sync request to the processor and answers their results; a failure of
// the request as a whole (the database) is "failed to sync orders: %w".
class SyncService {
 public:
  virtual ~SyncService() = default;
  virtual Result<models::SyncOrdersResponse> SyncOrders(
      const appcontext::ContextInfo& ctx,
      const std::vector<contract::SyncOrderEntry>& entries) const = 0;
};

std::unique_ptr<SyncService> NewSyncService(const processor::SyncProcessor& processor);

}  // namespace korvel::service
