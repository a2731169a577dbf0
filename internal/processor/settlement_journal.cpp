#include "internal/processor/settlement_journal.h"

#include <utility>

#include "internal/entities/journal_record.h"

namespace korvel::processor {

namespace {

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
                                  const util::Uuid& user_id) const {
  auto entry =
      Entry(entities::kJournalPayment, payment.id, payment.order_id, user_id, payment.amount);
  entry.payment_method_id = payment.payment_method_id;
  return Write(tx, entry);
}

Status SettlementJournal::PaymentRefund(db::Executor& tx, const entities::Payment& payment,
                                        double amount, const util::Uuid& user_id) const {
  auto entry =
      Entry(entities::kJournalPaymentRefund, payment.id, payment.order_id, user_id, amount);
  entry.payment_method_id = payment.payment_method_id;
  entry.lines.emplace();
  return Write(tx, entry);
}

Status SettlementJournal::OrderVoid(db::Executor& tx, const entities::Order& order,
                                    const util::Uuid& user_id) const {
  return Write(tx,
               Entry(entities::kJournalOrderVoid, order.id, order.id, user_id, order.total_amount));
}

Status SettlementJournal::ItemVoid(db::Executor& tx, const entities::Order& order,
                                   const std::vector<repository::ItemVoid>& lines, double amount,
                                   const util::Uuid& user_id) const {
  auto entry = Entry(entities::kJournalItemVoid, order.id, order.id, user_id, amount);
  auto& named = entry.lines.emplace();
  named.reserve(lines.size());
  for (const auto& line : lines) named.push_back({line.item_id, line.quantity, std::nullopt});
  return Write(tx, entry);
}

Status SettlementJournal::OrderRefund(db::Executor& tx, const entities::Order& order,
                                      const std::vector<repository::ItemRefund>* lines,
                                      double amount, const util::Uuid& user_id) const {
  auto entry = Entry(entities::kJournalOrderRefund, order.id, order.id, user_id, amount);
  auto& named = entry.lines.emplace();
  if (lines != nullptr) {
    named.reserve(lines->size());
    for (const auto& line : *lines) named.push_back({line.item_id, line.quantity, line.amount});
  }
  return Write(tx, entry);
}

}  // namespace korvel::processor
