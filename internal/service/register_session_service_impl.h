/*
 * Declares a RegisterSessionService implementation over a borrowed RegisterSessionProcessor.
 * Opening a session is addressed by register id, while cash movements, closing and reading use the
 * id of the session itself.
 */
#pragma once

#include "internal/processor/register_session_processor.h"
#include "internal/service/register_session_service.h"

namespace korvel::service {

class RegisterSessionServiceImpl final : public RegisterSessionService {
 public:
  explicit RegisterSessionServiceImpl(const processor::RegisterSessionProcessor& processor)
      : processor_(processor) {}

  // Here the id is that of the register, since the session does not exist yet. Both kinds of id
  // are util::Uuid, so the compiler will not catch one given for the other.
  Result<contract::RegisterSessionResponse> OpenSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& register_id,
      const contract::OpenRegisterSessionRequest& req) const override;
  Result<contract::CashMovementResponse> AddCashMovement(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CreateCashMovementRequest& req) const override;
  Result<contract::RegisterSessionResponse> CloseSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CloseRegisterSessionRequest& req) const override;
  Result<contract::RegisterSessionResponse> GetSession(const appcontext::ContextInfo& ctx,
                                                       const util::Uuid& session_id) const override;
  Result<contract::ListRegisterSessionsResponse> ListSessions(
      const appcontext::ContextInfo& ctx,
      const contract::ListRegisterSessionsRequest& req) const override;

 private:
  // A plain reference with no ownership: destroy the service before the processor.
  const processor::RegisterSessionProcessor& processor_;
};

}  // namespace korvel::service
