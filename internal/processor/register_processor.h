#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/register.h"
#include "internal/models/register.h"
#include "internal/repository/organization_setting_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/register_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

struct RegisterList {
  std::vector<models::RegisterResponse> registers;
  int64_t total = 0;
};

// Registers (the tills of an outlet) and the organization's till access. Names are unique per
// outlet; a register that has had sessions is deactivated, never deleted. Every operation acts
// within `organization_id`: a register or outlet of another organization is answered exactly
// like a missing one.
class RegisterProcessor {
 public:
  virtual ~RegisterProcessor() = default;
  virtual Result<models::RegisterResponse> CreateRegister(
      const util::Uuid& organization_id, const models::CreateRegisterRequest& req) const = 0;
  virtual Result<models::RegisterResponse> GetRegister(const util::Uuid& organization_id,
                                                       const util::Uuid& id) const = 0;
  virtual Result<models::RegisterResponse> UpdateRegister(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateRegisterRequest& req) const = 0;
  virtual Result<models::DeleteRegisterResponse> DeleteRegister(const util::Uuid& organization_id,
                                                                const util::Uuid& id) const = 0;
  virtual Result<RegisterList> ListRegisters(const entities::RegisterListFilter& filter,
                                             int64_t page, int64_t limit) const = 0;
  // The roles besides admin and manager that may use the till routes ("cashier", "waiter");
  // none until an admin sets them.
  virtual Result<std::vector<std::string>> GetTillStaffRoles(
      const util::Uuid& organization_id) const = 0;
  // Replaces the roles; answers them as stored (each once, in the order cashier, waiter).
  virtual Result<std::vector<std::string>> SetTillStaffRoles(
      const util::Uuid& organization_id, const std::vector<std::string>& roles) const = 0;
};

std::unique_ptr<RegisterProcessor> NewRegisterProcessor(
    const repository::RegisterRepository& registers, const repository::OutletRepository& outlets,
    const repository::OrganizationSettingRepository& settings, db::Database& database);

}  // namespace korvel::processor
