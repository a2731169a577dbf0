/*
 * Runs the life of a register session: opening it, recording cash paid in and out, closing it with
 * a numbered Z report, and reading it back. The checks made before a write give precise refusals,
 * while the write itself settles races with other callers. Closing locks the session and does all
 * its work in one transaction, ending with an entry in the sales journal. An open session's report
 * is computed on each read, a closed one's is the text stored at close. The free functions give
 * other processors the same refusals and the same session and outlet rules.
 */
#include "internal/processor/register_session_processor.h"

#include <string>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/mappers/register_session_mapper.h"
#include "internal/processor/settlement_journal.h"
#include "internal/util/fields.h"
#include "internal/util/money.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Must equal the name of the partial unique index in the schema, or a second open would surface as
// a plain database failure.
constexpr const char* kOpenSessionIndex = "uq_register_sessions_open_register";

Error SessionNotFound() {
  return RegisterRefusal("register session not found", constants::kCodeSessionNotFound);
}
Error SessionClosed() {
  return RegisterRefusal("register session is closed", constants::kCodeSessionClosed);
}
Error RegisterInactive() {
  return RegisterRefusal("register is not active", constants::kCodeRegisterInactive);
}

// The frozen report as it was written at close, key for key.
Result<nlohmann::ordered_json> FrozenReport(const entities::RegisterSession& session) {
  if (!session.z_report) return Fail("register session has no Z report");
  auto parsed = nlohmann::ordered_json::parse(*session.z_report, nullptr, false);
  if (parsed.is_discarded()) return Fail("register session has an unreadable Z report");
  return parsed;
}

}  // namespace

// Shared by the register and session processors, so that their refusals are all built the same
// way.
Error RegisterRefusal(std::string message, const char* code) {
  return Refusal(std::move(message), code);
}

// Makes the refusal that is private to this unit available to other code, with the same text and
// code.
Error SessionClosedRefusal() { return SessionClosed(); }

// The order decides the answer: a closed session at another outlet is reported as closed, not as
// belonging elsewhere.
Status SessionTakesSales(const std::optional<entities::SessionState>& session,
                         const util::Uuid& outlet_id) {
  if (!session) return Fail(SessionNotFound());
  if (session->status != entities::SessionStatus::kOpen) return Fail(SessionClosed());
  if (session->outlet_id != outlet_id) {
    return Fail(RegisterRefusal("register session belongs to another outlet",
                                constants::kCodeSessionOtherOutlet));
  }
  return {};
}

// Admins and managers pass for any outlet, even with none assigned to them. Another role needs an
// assigned outlet equal to `outlet_id`, so a user without one is refused. The organization is not
// checked here; callers must have loaded the register or session within it beforehand.
Status AtCallersOutlet(const models::TillCaller& caller, const util::Uuid& outlet_id) {
  if (caller.role == constants::kRoleAdmin || caller.role == constants::kRoleManager) return {};
  if (caller.outlet_id && *caller.outlet_id == outlet_id) return {};
  return Fail(RegisterRefusal("register is not at the user's outlet",
                              constants::kCodeRegisterNotAtUserOutlet));
}

// Borrows its session and register repositories and the database, which must outlive it.
class RegisterSessionProcessorImpl final : public RegisterSessionProcessor {
 public:
  RegisterSessionProcessorImpl(const repository::RegisterSessionRepository& sessions,
                               const repository::RegisterRepository& registers,
                               const repository::JournalRepository& journal, db::Database& database)
      : sessions_(sessions), registers_(registers), journal_(journal), db_(database) {}

  Result<models::RegisterSessionResponse> OpenSession(
      const models::TillCaller& caller, const util::Uuid& register_id,
      const models::OpenRegisterSessionRequest& req) const override {
    auto found = registers_.GetByID(db_, register_id, caller.organization_id);
    if (!found && found.error().IsNotFound()) {
      return Fail(RegisterRefusal("register not found", constants::kCodeRegisterNotFound));
    }
    if (!found) return Fail(Wrap("failed to read register", found.error()));
    // Comes before the active check, so staff of another outlet are not told whether the register
    // is in use.
    KORVEL_CHECK(AtCallersOutlet(caller, found->outlet_id));
    if (!found->is_active) return Fail(RegisterInactive());

    entities::RegisterSession session;
    // Outlet and register are taken from the row that was read, not from the request, so the
    // session cannot name an outlet that its register is not at.
    session.organization_id = caller.organization_id;
    session.outlet_id = found->outlet_id;
    session.register_id = found->id;
    session.status = entities::SessionStatus::kOpen;
    // An omitted float counts as 0.
    session.opening_float = req.opening_float.value_or(0);
    session.opened_by = caller.user_id;
    // One statement: the partial unique index lets one of any number of concurrent opens of the
    // register through, and the others fail on it once the first commits.
    auto opened = sessions_.Open(db_, session);
    // The constraint is compared too, so that a violation of some other index is not taken for an
    // open session.
    if (!opened && opened.error().IsUniqueViolation() &&
        opened.error().constraint == kOpenSessionIndex) {
      return Fail(RegisterRefusal("register already has an open session",
                                  constants::kCodeSessionAlreadyOpen));
    }
    if (!opened) return Fail(Wrap("failed to open register session", opened.error()));
    // Deactivated (or deleted) since it was read.
    if (!*opened) return Fail(RegisterInactive());
    return mappers::SessionWithReport(session, std::nullopt);
  }
  Result<models::CashMovementResponse> AddCashMovement(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CreateCashMovementRequest& req) const override {
    KORVEL_TRY(auto session, Owned(db_, caller.organization_id, session_id, false));
    KORVEL_CHECK(AtCallersOutlet(caller, session.outlet_id));
    // Gives the early answer; the insert reports again whether the session was still open, as no
    // lock is held in between.
    if (session.status != entities::SessionStatus::kOpen) return Fail(SessionClosed());

    entities::CashMovement movement;
    movement.session_id = session.id;
    // Everything but the exact text pay_out is recorded as a pay-in, so the type has to be
    // validated before it gets here. The direction lies in the type alone, and the amount is
    // stored as given.
    movement.type = req.type == "pay_out" ? entities::CashMovementType::kPayOut
                                          : entities::CashMovementType::kPayIn;
    movement.amount = req.amount;
    movement.reason = req.reason;
    movement.user_id = caller.user_id;
    KORVEL_TRY_WRAP(const bool added,
                    sessions_.AddCashMovement(db_, movement, caller.organization_id),
                    "failed to record cash movement");
    // Closed since it was read.
    if (!added) return Fail(SessionClosed());
    return movement;
  }
  Result<models::RegisterSessionResponse> CloseSession(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CloseRegisterSessionRequest& req) const override {
    return db_.InTransaction([&](db::Tx& tx) -> Result<models::RegisterSessionResponse> {
      // Waits for every order, payment, refund and cash movement that holds the session, and
      // keeps out every later one, until this close commits.
      KORVEL_TRY(auto session, Owned(tx, caller.organization_id, session_id, true));
      KORVEL_CHECK(AtCallersOutlet(caller, session.outlet_id));
      // Of two concurrent closes, the second waits for the lock and then sees the closed status
      // here, before a Z number is taken for it.
      if (session.status != entities::SessionStatus::kOpen) {
        return Fail(
            RegisterRefusal("register session is already closed", constants::kCodeSessionClosed));
      }
      // Must follow the lock: figures read earlier could miss a sale or cash movement that was
      // still in flight.
      KORVEL_TRY_WRAP(auto figures, sessions_.Figures(tx, session.id),
                      "failed to compute register session report");
      // Taken on `tx`, so the number and the grand total are committed together with the close
      // they belong to.
      KORVEL_TRY_WRAP(auto counter,
                      sessions_.TakeZNumber(tx, session.outlet_id, session.organization_id,
                                            figures.totals.net_sales),
                      "failed to assign Z number");

      // An omitted count is treated as 0, so the whole expected amount then shows up as a
      // shortage.
      const double counted = req.counted_cash.value_or(0);
      session.status = entities::SessionStatus::kClosed;
      session.closed_by = caller.user_id;
      session.closed_at = util::Now();
      session.counted_cash = counted;
      session.expected_cash = figures.totals.expected_cash;
      // Subtracts in whole cents to keep binary rounding out of the result: counted 149.90 against
      // expected 150.00 is 14990 - 15000 = -10, stored as -0.10. Negative means cash is missing,
      // positive means there is too much.
      session.cash_variance =
          static_cast<double>(util::Cents(counted) - util::Cents(figures.totals.expected_cash)) /
          100.0;
      session.z_number = counter.z_number;
      session.notes = req.notes;
      // Built only after the closing fields are set, because it is made from `session`; a field
      // assigned later would be absent from the frozen text.
      const models::SessionReport report =
          mappers::ReportOfSession(session, figures, counter.grand_total, /*final=*/true);
      // Set before Close so that the report is saved in the same write as the closed status.
      session.z_report = fields::ToJsonText(report);
      KORVEL_CHECK_WRAP(sessions_.Close(tx, session), "failed to close register session");
      // The outlet's sales journal records the close, numbered as the transaction commits.
      KORVEL_CHECK(journal_.SessionClose(tx, session, figures, counter.grand_total));
      return mappers::SessionWithReport(session, fields::ToJson(report));
    });
  }
  Result<models::RegisterSessionResponse> GetSession(const models::TillCaller& caller,
                                                     const util::Uuid& session_id) const override {
    KORVEL_TRY(auto session, Owned(db_, caller.organization_id, session_id, false));
    // The frozen text keeps a closed session's report the same however the underlying records
    // change later.
    if (session.status == entities::SessionStatus::kClosed) {
      KORVEL_TRY(auto frozen, FrozenReport(session));
      return mappers::SessionWithReport(session, std::move(frozen));
    }
    KORVEL_TRY_WRAP(auto figures, sessions_.Figures(db_, session.id),
                    "failed to compute register session report");
    // An interim report: it is marked as not final, and its grand total is worked out from the
    // figures without taking a Z number.
    const models::SessionReport report = mappers::ReportOfSession(
        session, figures, mappers::GrandTotalWithSession(figures.totals), /*final=*/false);
    return mappers::SessionWithReport(session, fields::ToJson(report));
  }
  Result<RegisterSessionList> ListSessions(const entities::RegisterSessionListFilter& filter,
                                           int64_t page, int64_t limit) const override {
    KORVEL_TRY_WRAP(auto listed,
                    sessions_.List(db_, filter, limit, binding::Paging{page, limit}.Offset()),
                    "failed to list register sessions");
    RegisterSessionList out;
    out.total = listed.second;
    out.sessions.reserve(listed.first.size());
    for (const auto& session : listed.first) {
      // List entries go out without a report, which spares computing figures for each session.
      out.sessions.push_back(mappers::SessionWithReport(session, std::nullopt));
    }
    return out;
  }

 private:
  // The session within the organization; otherwise the "register session not found" refusal.
  Result<entities::RegisterSession> Owned(db::Executor& ex, const util::Uuid& organization_id,
                                          const util::Uuid& session_id, bool for_update) const {
    auto session = for_update ? sessions_.GetForUpdate(ex, session_id, organization_id)
                              : sessions_.GetByID(ex, session_id, organization_id);
    if (!session && session.error().IsNotFound()) return Fail(SessionNotFound());
    if (!session) return Fail(Wrap("failed to read register session", session.error()));
    return session;
  }

  const repository::RegisterSessionRepository& sessions_;
  const repository::RegisterRepository& registers_;
  // Held by value, unlike its neighbours: it is built from the journal repository passed to the
  // constructor.
  SettlementJournal journal_;
  db::Database& db_;
};

std::unique_ptr<RegisterSessionProcessor> NewRegisterSessionProcessor(
    const repository::RegisterSessionRepository& sessions,
    const repository::RegisterRepository& registers, const repository::JournalRepository& journal,
    db::Database& database) {
  return std::make_unique<RegisterSessionProcessorImpl>(sessions, registers, journal, database);
}

}  // namespace korvel::processor
