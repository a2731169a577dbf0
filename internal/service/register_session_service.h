#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/register_session.h"
#include "internal/processor/register_session_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Register sessions of the caller's organization, acting as the signed-in user. A refusal
// keeps its register code and text; any other failure is wrapped with the step ("failed to
// close register session: %w").
class RegisterSessionService {
 public:
  virtual ~RegisterSessionService() = default;
  virtual Result<contract::RegisterSessionResponse> OpenSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& register_id,
      const contract::OpenRegisterSessionRequest& req) const = 0;
  virtual Result<contract::CashMovementResponse> AddCashMovement(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CreateCashMovementRequest& req) const = 0;
  virtual Result<contract::RegisterSessionResponse> CloseSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id,
      const contract::CloseRegisterSessionRequest& req) const = 0;
  virtual Result<contract::RegisterSessionResponse> GetSession(
      const appcontext::ContextInfo& ctx, const util::Uuid& session_id) const = 0;
  virtual Result<contract::ListRegisterSessionsResponse> ListSessions(
      const appcontext::ContextInfo& ctx,
      const contract::ListRegisterSessionsRequest& req) const = 0;
};

std::unique_ptr<RegisterSessionService> NewRegisterSessionService(
    const processor::RegisterSessionProcessor& processor);

}  // namespace korvel::service
