#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "internal/client/s3_client.h"
#include "internal/db/postgres.h"
#include "internal/models/file.h"
#include "internal/repository/file_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The largest accepted upload: 10 MiB.
inline constexpr int64_t kMaxFileSize = 10LL * 1024 * 1024;

// The name part of an object key: the text after the last '/' or '\' of the client's file
// name, with every space removed. "" when nothing is left.
std::string StoredFileName(std::string_view filename);
// "/public/<organization id>_<stored name>".
std::string ObjectKey(const util::Uuid& organization_id, std::string_view stored_name);
// The key for a taken `key`: "<key without extension>_<nanoseconds><extension>", where the
// extension is the last path element's text from its last '.' on (possibly empty).
std::string CollisionKey(std::string_view key, int64_t unix_nanos);
bool IsKnownFileType(std::string_view file_type);

// Business rules of uploaded files: size and type rules, the object key and its collision
// suffix, and the metadata record. Every operation acts within the given organization.
class FileProcessor {
 public:
  virtual ~FileProcessor() = default;
  virtual Result<models::FileResponse> UploadFile(const models::UploadedFile& file,
                                                  const models::UploadFileRequest& req,
                                                  const util::Uuid& organization_id,
                                                  const util::Uuid& user_id) const = 0;
  virtual Result<models::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                                   const util::Uuid& id) const = 0;
  virtual Result<models::FileResponse> UpdateFile(const util::Uuid& organization_id,
                                                  const util::Uuid& id,
                                                  const models::UpdateFileRequest& req) const = 0;
  virtual Result<models::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const = 0;
  virtual Result<models::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                            const util::Uuid& user_id) const = 0;
  virtual Result<models::ListFilesResponse> ListFiles(
      const models::ListFilesRequest& req) const = 0;
};

std::unique_ptr<FileProcessor> NewFileProcessor(const repository::FileRepository& files,
                                                const client::FileClient* client,
                                                db::Database& database);

}  // namespace korvel::processor
