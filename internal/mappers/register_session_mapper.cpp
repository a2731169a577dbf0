/*
 * Builds the replies for a register session from its stored row and from figures computed
 * elsewhere. The report combines both with a grand total the caller supplies, which can come from
 * the cents addition here. The session reply then carries a finished report as JSON, or none,
 * without looking inside it.
 */
#include "internal/mappers/register_session_mapper.h"

#include <utility>

#include "internal/util/money.h"

namespace korvel::mappers {

namespace {

// Dividing by 100.0 keeps the fraction: 12345 gives 123.45, where integer division would give 123.
double FromCents(util::WideCents cents) { return static_cast<double>(cents) / 100.0; }

}  // namespace

// The grand total is taken as given and not checked against the figures.
models::SessionReport ReportOfSession(const entities::RegisterSession& session,
                                      const entities::SessionFigures& figures, double grand_total,
                                      bool final) {
  const entities::SessionTotals& t = figures.totals;
  models::SessionReport r;
  r.final = final;
  r.session_id = session.id;
  r.register_id = session.register_id;
  r.outlet_id = session.outlet_id;
  r.z_number = session.z_number;
  r.opened_at = session.opened_at;
  r.closed_at = session.closed_at;
  r.payment_methods.reserve(figures.methods.size());
  for (const auto& m : figures.methods) {
    // Filled by position, so the values must stay in the member order of the report's type;
    // swapping two amounts would still compile.
    r.payment_methods.push_back({m.payment_method_id, m.method_type, m.method_name, m.payment_count,
                                 m.payment_amount, m.refund_count, m.refund_amount});
  }
  r.cash.opening_float = session.opening_float;
  r.cash.payments = t.cash_payments;
  r.cash.refunds = t.cash_refunds;
  r.cash.pay_in_count = t.pay_in_count;
  r.cash.pay_ins = t.pay_ins;
  r.cash.pay_out_count = t.pay_out_count;
  r.cash.pay_outs = t.pay_outs;
  r.cash.expected = t.expected_cash;
  // A report that is not final leaves the counted cash and variance unset, even if the row holds
  // them.
  if (final) {
    r.cash.counted = session.counted_cash;
    r.cash.variance = session.cash_variance;
  }
  r.orders = {t.order_count, t.gross_sales, t.tax, t.discounts};
  r.voids = {t.void_count, t.void_amount};
  r.refunds = {t.refund_count, t.refund_amount};
  r.first_order_number = t.first_order_number;
  r.last_order_number = t.last_order_number;
  r.net_sales = t.net_sales;
  r.grand_total = grand_total;
  return r;
}

double GrandTotalWithSession(const entities::SessionTotals& totals) {
  // Adding in whole cents avoids binary fractions: 0.10 and 0.20 add as 10 + 20 = 30 and give 0.3,
  // while the doubles give 0.30000000000000004. The first operand is widened before the addition,
  // so the sum is formed in the wide type.
  return FromCents(static_cast<util::WideCents>(util::Cents(totals.grand_total_before)) +
                   util::Cents(totals.net_sales));
}

models::RegisterSessionResponse SessionWithReport(const entities::RegisterSession& session,
                                                  std::optional<nlohmann::ordered_json> report) {
  models::RegisterSessionResponse out;
  out.id = session.id;
  out.organization_id = session.organization_id;
  out.outlet_id = session.outlet_id;
  out.register_id = session.register_id;
  out.status = session.status;
  out.opening_float = session.opening_float;
  out.opened_by = session.opened_by;
  out.opened_at = session.opened_at;
  out.closed_by = session.closed_by;
  out.closed_at = session.closed_at;
  out.counted_cash = session.counted_cash;
  // Comes from the row, while the report's expected cash comes from the computed figures.
  out.expected_cash = session.expected_cash;
  out.cash_variance = session.cash_variance;
  out.z_number = session.z_number;
  out.notes = session.notes;
  out.created_at = session.created_at;
  out.updated_at = session.updated_at;
  // An absent report stays absent; a present one is moved to avoid copying the JSON tree.
  out.report = std::move(report);
  return out;
}

}  // namespace korvel::mappers
