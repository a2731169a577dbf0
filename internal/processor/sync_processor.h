#pragma once

#include <memory>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/models/sync.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/payment_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/repository/sync_repository.h"
#include "internal/util/error.h"

namespace korvel::processor {

// The rules of sales a till rang while offline and hands in later, each created exactly once:
//  - an order id (the till's) is stored once, with the digest of its sale: a resubmission of
//    the same sale is "already_synced" with the stored order, another sale under the id is
//    rejected, and one at the same moment waits on the id's key and finds it; an id another
//    organization holds is refused without saying so. Payment ids are kept once by their rows;
//  - each sale is one transaction, in request order, and a rejected one holds back no other;
//  - occurred_at becomes the order's (and its lines' and payments') creation time, within
//    the 30 days before the server's clock and the 5 minutes after it; the number is drawn in
//    the order's transaction from its outlet's counter for that month, so a rejected or
//    rolled-back sale leaves no gap;
//  - prices are kept as charged, a line off the catalog marked with the catalog's price; the
//    payments settle the order as payments do (the completing one takes the goods out of
//    stock, each line's shortfall marked) and enter the outlet's journal with occurred_at;
//  - every record the sale names must be the caller organization's; a register session that
//    has closed leaves the order without one, marked late_for_session.
// A database that cannot be reached ends the request; the sales written before it stay.
class SyncProcessor {
 public:
  virtual ~SyncProcessor() = default;
  virtual Result<models::SyncOrdersResponse> SyncOrders(
      const appcontext::ContextInfo& ctx, const std::vector<models::SyncEntry>& entries) const = 0;
};

std::unique_ptr<SyncProcessor> NewSyncProcessor(
    const repository::SyncRepository& syncs, const repository::OrderRepository& orders,
    const repository::OrderItemRepository& items, const repository::PaymentRepository& payments,
    const repository::ProductRepository& products,
    const repository::ProductVariantRepository& variants,
    const repository::JournalRepository& journal, db::Database& database);

}  // namespace korvel::processor
