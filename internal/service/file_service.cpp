/*
 * Guards the file operations with checks on ids and paging values, then hands the request to the
 * processor. A failed check returns at once, so the processor is not called for that request.
 * Results pass through Wrapped, which leaves a success alone and puts the failed step in front of
 * an error; ListFiles instead returns the processor's result as it comes.
 */
#include "internal/service/file_service.h"

#include "internal/service/file_service_impl.h"

namespace korvel::service {

namespace {

// Takes the result by value, so the error can be moved into the wrapped one and a success moved
// out on return, without copying the response.
template <class T>
Result<T> Wrapped(Result<T> result, std::string_view step) {
  if (!result) return Fail(Wrap(step, std::move(result.error())));
  return result;
}

}  // namespace

Result<contract::FileResponse> FileServiceImpl::UploadFile(const contract::UploadedFile& file,
                                                           const contract::UploadFileRequest& req,
                                                           const util::Uuid& organization_id,
                                                           const util::Uuid& user_id) const {
  // The organization is tested first, so a call with both ids nil reports the missing
  // organization.
  if (organization_id.IsNil()) return Fail("organization ID is required");
  if (user_id.IsNil()) return Fail("user ID is required");
  return Wrapped(processor_.UploadFile(file, req, organization_id, user_id),
                 "failed to upload file");
}

Result<contract::FileResponse> FileServiceImpl::GetFileByID(const util::Uuid& organization_id,
                                                            const util::Uuid& id) const {
  if (id.IsNil()) return Fail("invalid file ID");
  return Wrapped(processor_.GetFileByID(organization_id, id), "failed to get file");
}

Result<contract::FileResponse> FileServiceImpl::UpdateFile(
    const util::Uuid& organization_id, const util::Uuid& id,
    const contract::UpdateFileRequest& req) const {
  if (id.IsNil()) return Fail("invalid file ID");
  return Wrapped(processor_.UpdateFile(organization_id, id, req), "failed to update file");
}

Result<contract::ListFilesResponse> FileServiceImpl::GetFileByOrganizationID(
    const util::Uuid& organization_id) const {
  if (organization_id.IsNil()) return Fail("invalid organization ID");
  return Wrapped(processor_.GetFileByOrganizationID(organization_id),
                 "failed to get files by organization");
}

Result<contract::ListFilesResponse> FileServiceImpl::GetFileByUserID(
    const util::Uuid& organization_id, const util::Uuid& user_id) const {
  if (user_id.IsNil()) return Fail("invalid user ID");
  return Wrapped(processor_.GetFileByUserID(organization_id, user_id),
                 "failed to get files by user");
}

Result<contract::ListFilesResponse> FileServiceImpl::ListFiles(
    const contract::ListFilesRequest& req) const {
  // Pages count from 1, so page 0 is refused here.
  if (req.page < 1) return Fail("validation error: page must be greater than 0");
  // Both ends are allowed: limits 1 and 100 pass, while 0 and 101 are refused before the processor
  // is asked.
  if (req.limit < 1 || req.limit > 100) {
    return Fail("validation error: limit must be between 1 and 100");
  }
  return processor_.ListFiles(req);
}

}  // namespace korvel::service
