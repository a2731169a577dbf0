#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/register.h"
#include "internal/processor/register_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Registers and the till access of the caller's organization. A refusal keeps its register
// code and text; any other failure is wrapped with the step ("failed to create register: %w").
class RegisterService {
 public:
  virtual ~RegisterService() = default;
  virtual Result<contract::RegisterResponse> CreateRegister(
      const appcontext::ContextInfo& ctx, const contract::CreateRegisterRequest& req) const = 0;
  virtual Result<contract::RegisterResponse> GetRegister(const appcontext::ContextInfo& ctx,
                                                         const util::Uuid& id) const = 0;
  virtual Result<contract::RegisterResponse> UpdateRegister(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateRegisterRequest& req) const = 0;
  virtual Result<contract::DeleteRegisterResponse> DeleteRegister(
      const appcontext::ContextInfo& ctx, const util::Uuid& id) const = 0;
  virtual Result<contract::ListRegistersResponse> ListRegisters(
      const appcontext::ContextInfo& ctx, const contract::ListRegistersRequest& req) const = 0;
  virtual Result<contract::TillAccessResponse> GetTillAccess(
      const appcontext::ContextInfo& ctx) const = 0;
  virtual Result<contract::TillAccessResponse> SetTillAccess(
      const appcontext::ContextInfo& ctx, const contract::TillAccessRequest& req) const = 0;
};

std::unique_ptr<RegisterService> NewRegisterService(const processor::RegisterProcessor& processor);

}  // namespace korvel::service
