/*
 * Declares the concrete file-row operations as a final class without data members, so no call
 * depends on state kept in the object by an earlier one. Row locks and name locks live in the
 * database transaction behind the executor; steps that rely on such a lock must therefore pass the
 * same open transaction to each call.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/repository/file_repository.h"

namespace korvel::repository {

class FileRepositoryImpl final : public FileRepository {
 public:
  Status Create(db::Executor& ex, entities::File& file) const override;
  Result<entities::File> GetByID(db::Executor& ex, const util::Uuid& organization_id,
                                 const util::Uuid& id) const override;
  Result<entities::File> GetByIDForUpdate(db::Executor& ex, const util::Uuid& organization_id,
                                          const util::Uuid& id) const override;
  Result<std::vector<entities::File>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Result<std::vector<entities::File>> GetByUserID(db::Executor& ex,
                                                  const util::Uuid& organization_id,
                                                  const util::Uuid& user_id) const override;
  Status Update(db::Executor& ex, entities::File& file) const override;
  Status Delete(db::Executor& ex, const util::Uuid& organization_id,
                const util::Uuid& id) const override;
  Result<entities::File> GetByFileName(db::Executor& ex,
                                       const std::string& file_name) const override;
  Result<bool> ExistsByFileName(db::Executor& ex, const std::string& file_name) const override;
  // Take this lock before asking ExistsByFileName and keep the transaction open through Create.
  // Without it, another upload could insert the name between the check and the insert.
  Status LockFileName(db::Executor& ex, const std::string& file_name) const override;
  Result<FilePage> List(db::Executor& ex, const FileFilters& filters, int64_t limit,
                        int64_t offset) const override;
};

}  // namespace korvel::repository
