#include "internal/validator/file_validator.h"

#include "internal/validator/file_validator_impl.h"

namespace korvel::validator {

const RecordRules& UploadFileRules() {
  using R = contract::UploadFileRequest;
  static const RecordRules kRules = RulesFor<R>("UploadFileRequest", {{&R::file_type, "required"}});
  return kRules;
}

FileValidatorImpl::FileValidatorImpl() : upload_rules_(UploadFileRules()) {}

Status FileValidatorImpl::ValidateUploadFileRequest(const contract::UploadFileRequest& req) const {
  RuleChecker checker(upload_rules_);
  checker.Text(&contract::UploadFileRequest::file_type, req.file_type);
  return checker.Finish();
}

}  // namespace korvel::validator
