#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/file.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The list conditions are described once, beside the row they select.
using FileFilters = entities::FileFilters;

struct FilePage {
  std::vector<entities::File> files;
  int64_t total = 0;
};

// Statements of the table `files`. Every operation runs on the executor it is given: the pool
// for a statement on its own, or an open transaction. Reads by id are scoped to one
// organization, so another organization's file reads as "record not found".
class FileRepository {
 public:
  virtual ~FileRepository() = default;

  // Inserts the row; id (from the column default) and the times are filled in on `file`.
  virtual Status Create(db::Executor& ex, entities::File& file) const = 0;
  virtual Result<entities::File> GetByID(db::Executor& ex, const util::Uuid& organization_id,
                                         const util::Uuid& id) const = 0;
  // As GetByID, locking the row until the transaction of `ex` ends.
  virtual Result<entities::File> GetByIDForUpdate(db::Executor& ex,
                                                  const util::Uuid& organization_id,
                                                  const util::Uuid& id) const = 0;
  // All files of the organization / of the user within it, oldest first.
  virtual Result<std::vector<entities::File>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<entities::File>> GetByUserID(db::Executor& ex,
                                                          const util::Uuid& organization_id,
                                                          const util::Uuid& user_id) const = 0;
  // Writes every column of the row; updated_at takes the current time.
  virtual Status Update(db::Executor& ex, entities::File& file) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& organization_id,
                        const util::Uuid& id) const = 0;
  virtual Result<entities::File> GetByFileName(db::Executor& ex,
                                               const std::string& file_name) const = 0;
  virtual Result<bool> ExistsByFileName(db::Executor& ex, const std::string& file_name) const = 0;
  // Holds a lock on the object key until the transaction of `ex` ends, so that two uploads
  // of the same name never choose the same key.
  virtual Status LockFileName(db::Executor& ex, const std::string& file_name) const = 0;
  // One page under the filters, newest first, and the count of all matching rows.
  virtual Result<FilePage> List(db::Executor& ex, const FileFilters& filters, int64_t limit,
                                int64_t offset) const = 0;
};

std::unique_ptr<FileRepository> NewFileRepository();

}  // namespace korvel::repository
