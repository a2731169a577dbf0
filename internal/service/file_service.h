/*
 * Interface for uploading, fetching, updating and listing file records, together with the factory
 * that builds it. Each operation answers a Result that holds either the response or an error, so
 * callers test it before reading the value.
 */
#pragma once

#include <memory>

#include "internal/contract/file.h"
#include "internal/processor/file_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Service checks of the file routes; processor errors come back wrapped with the operation
// ("failed to upload file: ...").
class FileService {
 public:
  // Virtual because the factory hands out a unique_ptr to this base, and the implementation is
  // deleted through it.
  virtual ~FileService() = default;
  virtual Result<contract::FileResponse> UploadFile(const contract::UploadedFile& file,
                                                    const contract::UploadFileRequest& req,
                                                    const util::Uuid& organization_id,
                                                    const util::Uuid& user_id) const = 0;
  virtual Result<contract::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                                     const util::Uuid& id) const = 0;
  virtual Result<contract::FileResponse> UpdateFile(
      const util::Uuid& organization_id, const util::Uuid& id,
      const contract::UpdateFileRequest& req) const = 0;
  virtual Result<contract::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const = 0;
  virtual Result<contract::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                              const util::Uuid& user_id) const = 0;
  // The one operation without an organization id parameter; the request is all it gets.
  virtual Result<contract::ListFilesResponse> ListFiles(
      const contract::ListFilesRequest& req) const = 0;
};

// The caller owns the returned service. The processor is passed by reference, so its ownership
// does not move.
std::unique_ptr<FileService> NewFileService(const processor::FileProcessor& processor);

}  // namespace korvel::service
