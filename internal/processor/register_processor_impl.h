/*
 * Declares the class behind the RegisterProcessor interface, which covers registers and the till
 * roles of an organization. Registers, outlets and settings come from separate repositories, and
 * all calls share one database handle, from which the delete opens its transaction.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/register_processor.h"
#include "internal/repository/organization_setting_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/register_repository.h"

namespace korvel::processor {

// Has no mutable state: what one call leaves for the next is in the database.
class RegisterProcessorImpl final : public RegisterProcessor {
 public:
  RegisterProcessorImpl(const repository::RegisterRepository& registers,
                        const repository::OutletRepository& outlets,
                        const repository::OrganizationSettingRepository& settings,
                        db::Database& database)
      : registers_(registers), outlets_(outlets), settings_(settings), db_(database) {}

  // Reads the outlet named in the request to confirm its organization before the register is
  // written.
  Result<models::RegisterResponse> CreateRegister(
      const util::Uuid& organization_id, const models::CreateRegisterRequest& req) const override;
  Result<models::RegisterResponse> GetRegister(const util::Uuid& organization_id,
                                               const util::Uuid& id) const override;
  Result<models::RegisterResponse> UpdateRegister(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateRegisterRequest& req) const override;
  // May deactivate instead of deleting, so callers must look at the answer and not take success as
  // removal.
  Result<models::DeleteRegisterResponse> DeleteRegister(const util::Uuid& organization_id,
                                                        const util::Uuid& id) const override;
  Result<RegisterList> ListRegisters(const entities::RegisterListFilter& filter, int64_t page,
                                     int64_t limit) const override;
  Result<std::vector<std::string>> GetTillStaffRoles(
      const util::Uuid& organization_id) const override;
  Result<std::vector<std::string>> SetTillStaffRoles(
      const util::Uuid& organization_id, const std::vector<std::string>& roles) const override;

 private:
  // Borrowed from the caller that builds the processor and must outlive it.
  const repository::RegisterRepository& registers_;
  const repository::OutletRepository& outlets_;
  const repository::OrganizationSettingRepository& settings_;
  db::Database& db_;
};

}  // namespace korvel::processor
