#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/register.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

using RegisterListFilter = entities::RegisterListFilter;

// Statements over the table `registers`. Every read takes the organization id, so that no
// caller reads another organization's registers through them; a missing row is the "record
// not found" error.
class RegisterRepository {
 public:
  virtual ~RegisterRepository() = default;

  // Inserts the record; the stored row is read back into `record`. A name the outlet already
  // has fails on the unique index uq_registers_outlet_name.
  virtual Status Create(db::Executor& ex, entities::Register& record) const = 0;
  virtual Result<entities::Register> GetByID(db::Executor& ex, const util::Uuid& id,
                                             const util::Uuid& organization_id) const = 0;
  // As GetByID, locking the row until the transaction of `ex` ends: an open of the register,
  // which holds its row in share mode, then waits or is waited for.
  virtual Result<entities::Register> GetForUpdate(db::Executor& ex, const util::Uuid& id,
                                                  const util::Uuid& organization_id) const = 0;
  // Whether the outlet has a register of exactly that name, other than `exclude_id`.
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& outlet_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Whether the register has had any session.
  virtual Result<bool> HasSessions(db::Executor& ex, const util::Uuid& id) const = 0;
  // Saves name, is_active and updated_at (refreshed in place).
  virtual Status Update(db::Executor& ex, entities::Register& record) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id) and the count of all matching rows.
  virtual Result<std::pair<std::vector<entities::Register>, int64_t>> List(
      db::Executor& ex, const RegisterListFilter& filter, int64_t limit, int64_t offset) const = 0;
};

std::unique_ptr<RegisterRepository> NewRegisterRepository();

}  // namespace korvel::repository
