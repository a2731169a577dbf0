/*
 * Binds the file service interface to a file processor. The object holds just a reference to that
 * processor and its operations are const, so it keeps no state between calls; what one call learns
 * is not remembered for the next.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/processor/file_processor.h"
#include "internal/service/file_service.h"

namespace korvel::service {

class FileServiceImpl final : public FileService {
 public:
  // Stores a reference, not a copy: the processor must outlive this service. Explicit, so a
  // processor does not silently turn into a service.
  explicit FileServiceImpl(const processor::FileProcessor& processor) : processor_(processor) {}

  Result<contract::FileResponse> UploadFile(const contract::UploadedFile& file,
                                            const contract::UploadFileRequest& req,
                                            const util::Uuid& organization_id,
                                            const util::Uuid& user_id) const override;
  Result<contract::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                             const util::Uuid& id) const override;
  Result<contract::FileResponse> UpdateFile(const util::Uuid& organization_id, const util::Uuid& id,
                                            const contract::UpdateFileRequest& req) const override;
  Result<contract::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const override;
  Result<contract::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                      const util::Uuid& user_id) const override;
  Result<contract::ListFilesResponse> ListFiles(
      const contract::ListFilesRequest& req) const override;

 private:
  // Not owned. Being a reference, it cannot be pointed at another processor after construction.
  const processor::FileProcessor& processor_;
};

}  // namespace korvel::service
