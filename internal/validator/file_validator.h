#pragma once

#include "internal/contract/file.h"
#include "internal/util/error.h"

namespace korvel::validator {

// The declared rules of the upload form: `file_type` is required. The other file rules (size,
// type vocabulary) belong to the processor.
class FileValidator {
 public:
  virtual ~FileValidator() = default;
  // Fails with the checker's text, one line per failing field.
  virtual Status ValidateUploadFileRequest(const contract::UploadFileRequest& req) const = 0;
};

}  // namespace korvel::validator
