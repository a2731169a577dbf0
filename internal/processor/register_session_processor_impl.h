/*
 * Declares the concrete register session processor: the overrides of the interface's five
 * operations, plus one private lookup they can share. Its dependencies come in by reference and
 * are kept for the object's lifetime, except that the journal repository is wrapped in a
 * SettlementJournal held by value. The operations are const and the class keeps no session data of
 * its own, so a session's state has to come from the repositories at each call.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/register_session_processor.h"
#include "internal/processor/settlement_journal.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/register_repository.h"
#include "internal/repository/register_session_repository.h"

namespace korvel::processor {

class RegisterSessionProcessorImpl final : public RegisterSessionProcessor {
 public:
  RegisterSessionProcessorImpl(const repository::RegisterSessionRepository& sessions,
                               const repository::RegisterRepository& registers,
                               const repository::JournalRepository& journal, db::Database& database)
      : sessions_(sessions), registers_(registers), journal_(journal), db_(database) {}

  Result<models::RegisterSessionResponse> OpenSession(
      const models::TillCaller& caller, const util::Uuid& register_id,
      const models::OpenRegisterSessionRequest& req) const override;
  Result<models::CashMovementResponse> AddCashMovement(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CreateCashMovementRequest& req) const override;
  Result<models::RegisterSessionResponse> CloseSession(
      const models::TillCaller& caller, const util::Uuid& session_id,
      const models::CloseRegisterSessionRequest& req) const override;
  Result<models::RegisterSessionResponse> GetSession(const models::TillCaller& caller,
                                                     const util::Uuid& session_id) const override;
  Result<RegisterSessionList> ListSessions(const entities::RegisterSessionListFilter& filter,
                                           int64_t page, int64_t limit) const override;

 private:
  // The session within the organization; otherwise the "register session not found" refusal.
  Result<entities::RegisterSession> Owned(db::Executor& ex, const util::Uuid& organization_id,
                                          const util::Uuid& session_id, bool for_update) const;

  // This reference and the ones below are not owned, so the repositories and the database must
  // outlive the processor.
  const repository::RegisterSessionRepository& sessions_;
  const repository::RegisterRepository& registers_;
  // Built from the repository passed to the constructor; it holds a reference to that repository,
  // which therefore must outlive this object too.
  SettlementJournal journal_;
  db::Database& db_;
};

}  // namespace korvel::processor
