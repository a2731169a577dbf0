#pragma once

#include "internal/contract/file.h"
#include "internal/models/file.h"

namespace korvel::transformer {

// The internal and API records of files are the same types; these name the crossing between
// the layers.
inline const models::UploadedFile& UploadedFileToModel(const contract::UploadedFile& file) {
  return file;
}
inline const models::UploadFileRequest& UploadFileRequestToModel(
    const contract::UploadFileRequest& req) {
  return req;
}
inline const models::UpdateFileRequest& UpdateFileRequestToModel(
    const contract::UpdateFileRequest& req) {
  return req;
}
inline const models::ListFilesRequest& ListFilesRequestToModel(
    const contract::ListFilesRequest& req) {
  return req;
}

}  // namespace korvel::transformer
