/*
 * Turns settlements into journal records and appends them through the journal repository.
 * Payments, voids and refunds share one path: Entry fills the common fields, the method adds what
 * is particular to its kind, and Write appends the result. A session close builds a full
 * JournalRecord itself and goes through AppendRecord instead. Each method writes on the executor
 * it is given and returns the append's failure to its caller, so the caller must pass its own
 * transaction for the record and the settlement to stand or fall together.
 */
#include "internal/processor/settlement_journal.h"

#include <utility>

#include "internal/entities/journal_record.h"
#include "internal/util/money.h"

namespace korvel::processor {

namespace {

// Leaves lines, payment method and time of sale unset. Unset lines differ from an empty list: the
// callers below use the first for the order's own lines and the second for no lines.
entities::JournalEntry Entry(const char* type, const util::Uuid& record_id,
                             const util::Uuid& order_id, const util::Uuid& user_id, double amount) {
  entities::JournalEntry entry;
  entry.type = type;
  entry.record_id = record_id;
  entry.order_id = order_id;
  entry.user_id = user_id;
  entry.amount = amount;
  return entry;
}

}  // namespace

Status SettlementJournal::Write(db::Executor& tx, const entities::JournalEntry& entry) const {
  KORVEL_CHECK_WRAP(journal_.Append(tx, entry), "failed to write the journal record");
  return {};
}

Status SettlementJournal::Payment(db::Executor& tx, const entities::Payment& payment,
                                  const util::Uuid& user_id,
                                  const std::optional<util::Time>& occurred_at) const {
  auto entry =
      Entry(entities::kJournalPayment, payment.id, payment.order_id, user_id, payment.amount);
  entry.payment_method_id = payment.payment_method_id;
  entry.occurred_at = occurred_at;
  return Write(tx, entry);
}

Status SettlementJournal::PaymentRefund(db::Executor& tx, const entities::Payment& payment,
                                        double amount, const util::Uuid& user_id) const {
  auto entry =
      Entry(entities::kJournalPaymentRefund, payment.id, payment.order_id, user_id, amount);
  entry.payment_method_id = payment.payment_method_id;
  // Engages the optional with an empty list, which records no lines; left unset, it would stand
  // for the order's lines as in Payment.
  entry.lines.emplace();
  return Write(tx, entry);
}

Status SettlementJournal::OrderVoid(db::Executor& tx, const entities::Order& order,
                                    const util::Uuid& user_id) const {
  // The order is both the record's subject and its order, hence the id twice. Lines stay unset, so
  // they are the order's own.
  return Write(tx,
               Entry(entities::kJournalOrderVoid, order.id, order.id, user_id, order.total_amount));
}

Status SettlementJournal::ItemVoid(db::Executor& tx, const entities::Order& order,
                                   const std::vector<repository::ItemVoid>& lines, double amount,
                                   const util::Uuid& user_id) const {
  auto entry = Entry(entities::kJournalItemVoid, order.id, order.id, user_id, amount);
  auto& named = entry.lines.emplace();
  named.reserve(lines.size());
  // A void names units only; the money is in the entry's single amount, so the line's amount stays
  // empty.
  for (const auto& line : lines) named.push_back({line.item_id, line.quantity, std::nullopt});
  return Write(tx, entry);
}

Status SettlementJournal::OrderRefund(db::Executor& tx, const entities::Order& order,
                                      const std::vector<repository::ItemRefund>* lines,
                                      double amount, const util::Uuid& user_id) const {
  auto entry = Entry(entities::kJournalOrderRefund, order.id, order.id, user_id, amount);
  // The list is engaged even when no lines are given, so a refund by amount alone is recorded with
  // an empty list and not with the order's lines.
  auto& named = entry.lines.emplace();
  if (lines != nullptr) {
    named.reserve(lines->size());
    for (const auto& line : *lines) named.push_back({line.item_id, line.quantity, line.amount});
  }
  return Write(tx, entry);
}

Status SettlementJournal::SessionClose(db::Executor& tx, const entities::RegisterSession& session,
                                       const entities::SessionFigures& figures,
                                       double grand_total) const {
  entities::JournalRecord r;
  r.organization_id = session.organization_id;
  r.outlet_id = session.outlet_id;
  r.type = entities::kJournalSessionClose;
  r.record_id = session.id;
  // Falls back to the user who opened the session when no closing user is set.
  r.user_id = session.closed_by.value_or(session.opened_by);
  r.register_id = session.register_id;
  r.z_number = session.z_number;
  r.opened_at = session.opened_at;
  r.closed_at = session.closed_at;
  r.opening_float = session.opening_float;
  r.expected_cash = session.expected_cash;
  r.counted_cash = session.counted_cash;
  r.cash_difference = session.cash_variance;
  r.net_sales = figures.totals.net_sales;
  r.grand_total = grand_total;
  nlohmann::json methods = nlohmann::json::array();
  for (const auto& m : figures.methods) {
    // Subtracts in whole cents and in the wider type, so that no binary fraction slips in:
    // payments of 120.50 and refunds of 20.25 give 12050 - 2025 = 10025, written as 100.25. The
    // result is negative when more was refunded than taken by the method.
    const auto net =
        static_cast<util::WideCents>(util::Cents(m.payment_amount)) - util::Cents(m.refund_amount);
    methods.push_back({{"payment_method_id", m.payment_method_id.ToString()},
                       {"name", m.method_name},
                       {"total", static_cast<double>(net) / 100.0}});
  }
  r.methods = entities::JournalMethods(std::move(methods));
  KORVEL_CHECK_WRAP(journal_.AppendRecord(tx, r), "failed to write the journal record");
  return {};
}

}  // namespace korvel::processor
