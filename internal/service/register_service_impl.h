/*
 * Declares a RegisterService implementation over a borrowed RegisterProcessor. Its methods take
 * the request context first and are const, so a call leaves the service itself unchanged, and
 * failures come back in the Result rather than as a finished response.
 */
#pragma once

#include "internal/processor/register_processor.h"
#include "internal/service/register_service.h"

namespace korvel::service {

class RegisterServiceImpl final : public RegisterService {
 public:
  // Binds to the processor without copying it; a temporary passed here would leave the reference
  // dangling once the constructor call ends.
  explicit RegisterServiceImpl(const processor::RegisterProcessor& processor)
      : processor_(processor) {}

  Result<contract::RegisterResponse> CreateRegister(
      const appcontext::ContextInfo& ctx,
      const contract::CreateRegisterRequest& req) const override;
  Result<contract::RegisterResponse> GetRegister(const appcontext::ContextInfo& ctx,
                                                 const util::Uuid& id) const override;
  Result<contract::RegisterResponse> UpdateRegister(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateRegisterRequest& req) const override;
  Result<contract::DeleteRegisterResponse> DeleteRegister(const appcontext::ContextInfo& ctx,
                                                          const util::Uuid& id) const override;
  Result<contract::ListRegistersResponse> ListRegisters(
      const appcontext::ContextInfo& ctx, const contract::ListRegistersRequest& req) const override;
  Result<contract::TillAccessResponse> GetTillAccess(
      const appcontext::ContextInfo& ctx) const override;
  // Answers with the same type as GetTillAccess, so a caller can treat the reply to a change like
  // a fresh read.
  Result<contract::TillAccessResponse> SetTillAccess(
      const appcontext::ContextInfo& ctx, const contract::TillAccessRequest& req) const override;

 private:
  const processor::RegisterProcessor& processor_;
};

}  // namespace korvel::service
