/*
 * Converts the entries of a sync request to models and passes them to the SyncProcessor in a
 * single call, then returns its reply unchanged.
 */
#include "internal/service/sync_service.h"

#include "internal/transformer/sync_transformer.h"

namespace korvel::service {

namespace {

class SyncServiceImpl final : public SyncService {
 public:
  explicit SyncServiceImpl(const processor::SyncProcessor& processor) : processor_(processor) {}

  Result<models::SyncOrdersResponse> SyncOrders(
      const appcontext::ContextInfo& ctx,
      const std::vector<contract::SyncOrderEntry>& entries) const override {
    std::vector<models::SyncEntry> sales;
    sales.reserve(entries.size());
    // One sale per entry in the same order, with none dropped or merged; an empty request still
    // reaches the processor with an empty list.
    for (const auto& entry : entries) sales.push_back(transformer::SyncEntryFromBody(entry));
    KORVEL_TRY_WRAP(auto reply, processor_.SyncOrders(ctx, sales), "failed to sync orders");
    return reply;
  }

 private:
  // Not owned, so it must outlive the service.
  const processor::SyncProcessor& processor_;
};

}  // namespace

std::unique_ptr<SyncService> NewSyncService(const processor::SyncProcessor& processor) {
  return std::make_unique<SyncServiceImpl>(processor);
}

}  // namespace korvel::service
