#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/register_session.h"
#include "internal/models/register_session.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/register_repository.h"
#include "internal/repository/register_session_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// A refusal of the register routes: `message` is the reason shown, `code` one of the
// register codes of constants/http_errors.h (each answers its own status).
Error RegisterRefusal(std::string message, const char* code);

// "register session is closed": a session that closed between its check and the write.
Error SessionClosedRefusal();

// Whether the register session read with an order may record an order, payment or refund of
// `outlet_id`: refused when it does not exist in the organization, is closed, or belongs to
// another outlet.
Status SessionTakesSales(const std::optional<entities::SessionState>& session,
                         const util::Uuid& outlet_id);

// Admins and managers work at every outlet of their organization; the till staff (cashiers
// and waiters) only at the outlet their user record names.
Status AtCallersOutlet(const models::TillCaller& caller, const util::Uuid& outlet_id);

struct RegisterSessionList {
  std::vector<models::RegisterSessionResponse> sessions;
  int64_t total = 0;
};

// A till's shifts: opening a register with a float, cash put in or taken out, the close with
// the cash count, the Z number and the frozen Z report, and reading sessions with their live X
// or frozen Z report. Every operation acts within the caller's organization: a register or
// session of another one is answered exactly like a missing one.
class RegisterSessionProcessor {
 public:
  virtual ~RegisterSessionProcessor() = default;
  virtual Result<models::RegisterSessionResponse> OpenSession(
      const models::TillCaller& caller, const util::Uuid& register_id,
      const models::OpenRegisterSessionRequest& req) const = 0;
  virtual Result<models::CashMovementResponse> AddCashMovement(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CreateCashMovementRequest& req) const = 0;
  // Closes the session in one transaction that holds its row locked for update: every order,
  // payment, refund and cash movement recorded on it before is in the Z report, any after is
  // refused. It writes the session_close record of the outlet's sales journal.
  virtual Result<models::RegisterSessionResponse> CloseSession(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CloseRegisterSessionRequest& req) const = 0;
  virtual Result<models::RegisterSessionResponse> GetSession(
      const models::TillCaller& caller, const util::Uuid& session_id) const = 0;
  virtual Result<RegisterSessionList> ListSessions(
      const entities::RegisterSessionListFilter& filter, int64_t page, int64_t limit) const = 0;
};

std::unique_ptr<RegisterSessionProcessor> NewRegisterSessionProcessor(
    const repository::RegisterSessionRepository& sessions,
    const repository::RegisterRepository& registers, const repository::JournalRepository& journal,
    db::Database& database);

}  // namespace korvel::processor
