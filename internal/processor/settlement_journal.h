#pragma once

#include <optional>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order.h"
#include "internal/entities/payment.h"
#include "internal/entities/register_session.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The journal record of each settlement kind, written inside the settlement's transaction from
// what the transaction already holds, in one statement; the commit numbers it under the outlet's
// chain head. A failure fails the settlement, which then leaves no record either, and so does
// a commit that cannot number it.
class SettlementJournal {
 public:
  explicit SettlementJournal(const repository::JournalRepository& journal) : journal_(journal) {}

  // A payment as inserted; its lines are the order's, with the units not voided. A payment a
  // till took offline and handed in later carries the time of its sale.
  Status Payment(db::Executor& tx, const entities::Payment& payment, const util::Uuid& user_id,
                 const std::optional<util::Time>& occurred_at = std::nullopt) const;
  // The refund of `amount` on the payment; no lines.
  Status PaymentRefund(db::Executor& tx, const entities::Payment& payment, double amount,
                       const util::Uuid& user_id) const;
  // A whole order voided: its total, and its lines with the units not voided before.
  Status OrderVoid(db::Executor& tx, const entities::Order& order, const util::Uuid& user_id) const;
  // Units of some lines voided, worth `amount` before tax.
  Status ItemVoid(db::Executor& tx, const entities::Order& order,
                  const std::vector<repository::ItemVoid>& lines, double amount,
                  const util::Uuid& user_id) const;
  // An order refunded by `amount`, by lines when `lines` is given.
  Status OrderRefund(db::Executor& tx, const entities::Order& order,
                     const std::vector<repository::ItemRefund>* lines, double amount,
                     const util::Uuid& user_id) const;
  // A register session closed (its closing columns set): its Z number, drawer, net sales, the
  // outlet's grand total with them, and each method's takings less the refunds recorded on it.
  Status SessionClose(db::Executor& tx, const entities::RegisterSession& session,
                      const entities::SessionFigures& figures, double grand_total) const;

 private:
  Status Write(db::Executor& tx, const entities::JournalEntry& entry) const;

  const repository::JournalRepository& journal_;
};

}  // namespace korvel::processor
