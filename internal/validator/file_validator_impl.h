#pragma once

// Included by the composition root and by tests only.

#include "internal/validator/file_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

class FileValidatorImpl final : public FileValidator {
 public:
  // The rules are parsed here, so a rule text that does not parse stops the start.
  FileValidatorImpl();

  Status ValidateUploadFileRequest(const contract::UploadFileRequest& req) const override;

 private:
  const RecordRules& upload_rules_;
};

}  // namespace korvel::validator
