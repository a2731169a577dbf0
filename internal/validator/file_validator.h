#pragma once

#include <memory>

#include "internal/contract/file.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// The declared rules of the upload form: `file_type` is required (the API document reads them
// too). The other file rules (size, type vocabulary) belong to the processor.
const RecordRules& UploadFileRules();

class FileValidator {
 public:
  virtual ~FileValidator() = default;
  // Fails with the checker's text, one line per failing field.
  virtual Status ValidateUploadFileRequest(const contract::UploadFileRequest& req) const = 0;
};

std::unique_ptr<FileValidator> NewFileValidator();

}  // namespace korvel::validator
