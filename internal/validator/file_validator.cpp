/*
 * Feeds the upload form's file_type to a RuleChecker, using the rule set parsed at construction,
 * and returns the checker's result unchanged.
 */
#include "internal/validator/file_validator.h"

#include "internal/validator/file_validator_impl.h"

namespace korvel::validator {

FileValidatorImpl::FileValidatorImpl()
    : upload_rules_("UploadFileRequest", {{"FileType", "required"}}) {}

Status FileValidatorImpl::ValidateUploadFileRequest(const contract::UploadFileRequest& req) const {
  RuleChecker checker(upload_rules_);
  checker.Text("FileType", req.file_type);
  return checker.Finish();
}

}  // namespace korvel::validator
