#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/outlet.h"
#include "internal/entities/register_session.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

using RegisterSessionListFilter = entities::RegisterSessionListFilter;

// An outlet with the state of a register session an order is to be taken on.
struct OutletWithSession {
  entities::Outlet outlet;
  std::optional<entities::SessionState> session;  // when it exists in the organization
};

// Statements over `register_sessions`, `cash_movements` and `register_outlet_counters`, and
// the report statement of a session. Reads take the organization id; a missing row is the
// "record not found" error.
//
// Locks. Whatever records a sale, payment, refund or cash movement on a session holds the
// session's row in share mode until it commits (the order and settlement statements of
// OrderRepository, AddCashMovement here); a close locks it for update (GetForUpdate). A close
// therefore waits for every one of them that got there first, and counts it; any that comes
// after the close finds the session closed and writes nothing.
class RegisterSessionRepository {
 public:
  virtual ~RegisterSessionRepository() = default;

  // Inserts the open session in one statement, only when its register exists in the
  // organization at the session's outlet and is active (the register's row is held in share
  // mode until the commit, so a deactivation waits for it). False when nothing was written. A
  // second open session of one register fails on the unique index
  // uq_register_sessions_open_register, concurrent ones included.
  virtual Result<bool> Open(db::Executor& ex, entities::RegisterSession& session) const = 0;
  virtual Result<entities::RegisterSession> GetByID(db::Executor& ex, const util::Uuid& id,
                                                    const util::Uuid& organization_id) const = 0;
  // As GetByID, locking the row for update until the transaction of `ex` ends.
  virtual Result<entities::RegisterSession> GetForUpdate(
      db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  // Inserts the movement in one statement, only while its session is open in the
  // organization (held in share mode until the commit). False when nothing was written.
  virtual Result<bool> AddCashMovement(db::Executor& ex, entities::CashMovement& movement,
                                       const util::Uuid& organization_id) const = 0;
  // The figures of the session's report as the database holds them now, in one statement.
  virtual Result<entities::SessionFigures> Figures(db::Executor& ex,
                                                   const util::Uuid& session_id) const = 0;
  // The outlet's next Z number, with `net_sales` added to its grand total, in one statement
  // on the outlet's counter row (created on the first close). The row stays locked until the
  // transaction ends, so the numbers of an outlet have no gaps and no repeats.
  virtual Result<entities::ZCounter> TakeZNumber(db::Executor& ex, const util::Uuid& outlet_id,
                                                 const util::Uuid& organization_id,
                                                 double net_sales) const = 0;
  // Writes the closing columns of the session (status, closer, time, counted, expected and
  // variance, Z number and report, notes); the stored row is read back into `session`.
  virtual Status Close(db::Executor& ex, entities::RegisterSession& session) const = 0;
  // One page, newest first (opened_at, then id), and the count of all matching rows.
  virtual Result<std::pair<std::vector<entities::RegisterSession>, int64_t>> List(
      db::Executor& ex, const RegisterSessionListFilter& filter, int64_t limit,
      int64_t offset) const = 0;
  // The outlet of the organization, with the state of `session_id` when it exists in the
  // organization; one statement.
  virtual Result<OutletWithSession> GetOutletWithSession(db::Executor& ex,
                                                         const util::Uuid& outlet_id,
                                                         const util::Uuid& organization_id,
                                                         const util::Uuid& session_id) const = 0;
};

std::unique_ptr<RegisterSessionRepository> NewRegisterSessionRepository();

}  // namespace korvel::repository
