#include "internal/validator/file_validator.h"

#include "internal/validator/rule_checker.h"

namespace korvel::validator {

Status FileValidatorImpl::ValidateUploadFileRequest(const contract::UploadFileRequest& req) const {
  static const RecordRules rules{"UploadFileRequest", {{"FileType", "required"}}};
  RuleChecker checker(rules);
  checker.Text("FileType", req.file_type);
  return checker.Finish();
}

}  // namespace korvel::validator
