#pragma once

// Included by the composition root and by tests only.

#include <string>

#include "internal/client/s3_client.h"
#include "internal/db/postgres.h"
#include "internal/processor/file_processor.h"
#include "internal/repository/file_repository.h"

namespace korvel::processor {

class FileProcessorImpl final : public FileProcessor {
 public:
  // `client` is null when the object store could not be set up at start: uploads are then
  // refused, the other operations work.
  FileProcessorImpl(const repository::FileRepository& files, const client::FileClient* client,
                    db::Database& database)
      : files_(files), client_(client), db_(database) {}

  Result<models::FileResponse> UploadFile(const models::UploadedFile& file,
                                          const models::UploadFileRequest& req,
                                          const util::Uuid& organization_id,
                                          const util::Uuid& user_id) const override;
  Result<models::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                           const util::Uuid& id) const override;
  Result<models::FileResponse> UpdateFile(const util::Uuid& organization_id, const util::Uuid& id,
                                          const models::UpdateFileRequest& req) const override;
  Result<models::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const override;
  Result<models::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                    const util::Uuid& user_id) const override;
  Result<models::ListFilesResponse> ListFiles(const models::ListFilesRequest& req) const override;

 private:
  // Picks a free key, starting from `key`, inside the upload's transaction.
  Result<std::string> ReserveKey(db::Executor& ex, std::string key) const;

  const repository::FileRepository& files_;
  const client::FileClient* client_;
  db::Database& db_;
};

}  // namespace korvel::processor
