#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order_sync.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// An order id that is taken, by whichever organization: with its sync record's digest and
// mark when it was synced, without them when the order was rung up through the order routes.
struct TakenOrderID {
  util::Uuid id;
  util::Uuid organization_id;
  std::optional<std::string> digest;
  bool late_for_session = false;
};

// A payment id that is taken, with its order and the order's organization.
struct TakenPaymentID {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid organization_id;
};

// The order and payment ids of a batch that are taken, as one snapshot saw them: a synced
// order's record and its payments are written by one transaction, so they are seen together.
struct TakenIDs {
  std::vector<TakenOrderID> orders;
  std::vector<TakenPaymentID> payments;
};

// A record of the organization that a sale names: an outlet (with its tax rate), a customer, a
// payment method or a register session (with its outlet and status).
struct SyncReference {
  std::string kind;  // "outlet", "customer", "payment_method", "register_session"
  util::Uuid id;
  double tax_rate = 0;
  std::optional<util::Uuid> outlet_id;
  std::optional<std::string> status;
  static constexpr const char* TableName() { return "the records a sale names"; }
  static constexpr auto Fields() {
    using R = SyncReference;
    return std::tuple{fields::Column("kind", &R::kind), fields::Column("id", &R::id),
                      fields::Column("tax_rate", &R::tax_rate),
                      fields::Column("outlet_id", &R::outlet_id),
                      fields::Column("status", &R::status)};
  }
};

// The ids of each kind a batch of sales names.
struct SyncReferenceIDs {
  std::vector<util::Uuid> outlets;
  std::vector<util::Uuid> customers;
  std::vector<util::Uuid> payment_methods;
  std::vector<util::Uuid> register_sessions;
};

// The table order_syncs, and the reads a batch of synced sales makes before its orders are
// written, each one statement for the whole batch.
class SyncRepository {
 public:
  virtual ~SyncRepository() = default;

  // The order ids among `order_ids` that a sync record or an order holds, and the payment ids
  // among `payment_ids` that a payment holds, in any organization; one statement.
  virtual Result<TakenIDs> Taken(db::Executor& ex, const std::vector<util::Uuid>& order_ids,
                                 const std::vector<util::Uuid>& payment_ids) const = 0;
  // The records of the organization among the ids; another organization's are left out.
  virtual Result<std::vector<SyncReference>> References(db::Executor& ex,
                                                        const util::Uuid& organization_id,
                                                        const SyncReferenceIDs& ids) const = 0;
  // The first statement of a synced order's transaction: writes the sync record unless its
  // order id has one. A transaction writing one for that id meanwhile is waited for (the key
  // decides between them), so that of two submissions at once one writes and the other finds
  // its record. False when the id had one.
  virtual Result<bool> Claim(db::Executor& tx, const entities::OrderSync& record) const = 0;
  // The sync record of the order id, whatever its organization.
  virtual Result<entities::OrderSync> Get(db::Executor& ex, const util::Uuid& order_id) const = 0;
  // Marks the order's record late for its register session.
  virtual Status MarkLateForSession(db::Executor& tx, const util::Uuid& order_id) const = 0;
};

std::unique_ptr<SyncRepository> NewSyncRepository();

}  // namespace korvel::repository
