#pragma once

#include "internal/contract/file.h"

namespace korvel::models {

// The internal records of files are the API records, so the same types serve both layers.
using UploadedFile = contract::UploadedFile;
using UploadFileRequest = contract::UploadFileRequest;
using UpdateFileRequest = contract::UpdateFileRequest;
using ListFilesRequest = contract::ListFilesRequest;
using FileResponse = contract::FileResponse;
using ListFilesResponse = contract::ListFilesResponse;

}  // namespace korvel::models
