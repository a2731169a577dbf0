/*
 * Declares the concrete store behind RegisterSessionRepository. The class has no data members and
 * its methods are const, so a call works through the executor and arguments it is given, and the
 * caller decides by the executor which connection or transaction the work belongs to.
 */
#pragma once

#include "internal/repository/register_session_repository.h"

namespace korvel::repository {

class RegisterSessionRepositoryImpl final : public RegisterSessionRepository {
 public:
  // The session is passed by non-const reference, so the caller's object may be written to. The
  // result has three outcomes to handle: an error, true and false.
  Result<bool> Open(db::Executor& ex, entities::RegisterSession& session) const override;
  Result<entities::RegisterSession> GetByID(db::Executor& ex, const util::Uuid& id,
                                            const util::Uuid& organization_id) const override;
  Result<entities::RegisterSession> GetForUpdate(db::Executor& ex, const util::Uuid& id,
                                                 const util::Uuid& organization_id) const override;
  Result<bool> AddCashMovement(db::Executor& ex, entities::CashMovement& movement,
                               const util::Uuid& organization_id) const override;
  // Unlike GetByID and GetForUpdate, this takes no organization id, so the signature gives a
  // caller no way to name the organization here.
  Result<entities::SessionFigures> Figures(db::Executor& ex,
                                           const util::Uuid& session_id) const override;
  Result<entities::ZCounter> TakeZNumber(db::Executor& ex, const util::Uuid& outlet_id,
                                         const util::Uuid& organization_id,
                                         double net_sales) const override;
  Status Close(db::Executor& ex, entities::RegisterSession& session) const override;
  Result<std::pair<std::vector<entities::RegisterSession>, int64_t>> List(
      db::Executor& ex, const RegisterSessionListFilter& filter, int64_t limit,
      int64_t offset) const override;
  Result<OutletWithSession> GetOutletWithSession(db::Executor& ex, const util::Uuid& outlet_id,
                                                 const util::Uuid& organization_id,
                                                 const util::Uuid& session_id) const override;
};

}  // namespace korvel::repository
