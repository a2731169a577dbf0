/*
 * Stands between callers and the file processor: it refuses requests with nil IDs or paging out of
 * range, then forwards the rest. Results stay typed, a response or an Error, and no envelope is
 * built here. Except in ListFiles, a processor error is passed through Wrapped, which adds the
 * step that failed.
 */
#include "internal/service/file_service.h"

#include "internal/service/file_service.h"

namespace korvel::service {

namespace {

// T is deduced from the processor's result, so one helper fits both the single file and the list
// replies. A success passes through unchanged.
template <class T>
Result<T> Wrapped(Result<T> result, std::string_view step) {
  if (!result) return Fail(Wrap(step, std::move(result.error())));
  return result;
}

}  // namespace

class FileServiceImpl final : public FileService {
 public:
  explicit FileServiceImpl(const processor::FileProcessor& processor) : processor_(processor) {}

  Result<contract::FileResponse> UploadFile(const contract::UploadedFile& file,
                                            const contract::UploadFileRequest& req,
                                            const util::Uuid& organization_id,
                                            const util::Uuid& user_id) const override {
    // The organization is tested before the user, so with both nil the caller hears about the
    // organization.
    if (organization_id.IsNil()) return Fail("organization ID is required");
    if (user_id.IsNil()) return Fail("user ID is required");
    return Wrapped(processor_.UploadFile(file, req, organization_id, user_id),
                   "failed to upload file");
  }

  Result<contract::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                             const util::Uuid& id) const override {
    // A nil ID is turned away before the processor is asked.
    if (id.IsNil()) return Fail("invalid file ID");
    return Wrapped(processor_.GetFileByID(organization_id, id), "failed to get file");
  }

  Result<contract::FileResponse> UpdateFile(const util::Uuid& organization_id, const util::Uuid& id,
                                            const contract::UpdateFileRequest& req) const override {
    if (id.IsNil()) return Fail("invalid file ID");
    return Wrapped(processor_.UpdateFile(organization_id, id, req), "failed to update file");
  }

  Result<contract::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const override {
    if (organization_id.IsNil()) return Fail("invalid organization ID");
    // The organization is the only filter here; GetFileByUserID passes a user as well.
    return Wrapped(processor_.GetFileByOrganizationID(organization_id),
                   "failed to get files by organization");
  }

  Result<contract::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                      const util::Uuid& user_id) const override {
    if (user_id.IsNil()) return Fail("invalid user ID");
    return Wrapped(processor_.GetFileByUserID(organization_id, user_id),
                   "failed to get files by user");
  }

  Result<contract::ListFilesResponse> ListFiles(
      const contract::ListFilesRequest& req) const override {
    // Pages count from 1, so 0 is refused. With several bad values the page is reported first.
    if (req.page < 1) return Fail("validation error: page must be greater than 0");
    // Both bounds are included: 1 and 100 pass, 0 and 101 do not.
    if (req.limit < 1 || req.limit > 100) {
      return Fail("validation error: limit must be between 1 and 100");
    }
    // Returned without Wrapped, so the caller sees the processor's error exactly as it was made.
    return processor_.ListFiles(req);
  }

 private:
  // A reference only; whoever creates the service keeps the processor alive for it.
  const processor::FileProcessor& processor_;
};

std::unique_ptr<FileService> NewFileService(const processor::FileProcessor& processor) {
  return std::make_unique<FileServiceImpl>(processor);
}

}  // namespace korvel::service
