#include "internal/validator/file_validator.h"

#include "internal/validator/file_validator.h"

namespace korvel::validator {

const RecordRules& UploadFileRules() {
  using R = contract::UploadFileRequest;
  static const RecordRules kRules = RulesFor<R>("UploadFileRequest", {{&R::file_type, "required"}});
  return kRules;
}

class FileValidatorImpl final : public FileValidator {
 public:
  // The rules are parsed here, so a rule text that does not parse stops the start.
  FileValidatorImpl() : upload_rules_(UploadFileRules()) {}

  Status ValidateUploadFileRequest(const contract::UploadFileRequest& req) const override {
    RuleChecker checker(upload_rules_);
    checker.Text(&contract::UploadFileRequest::file_type, req.file_type);
    return checker.Finish();
  }

 private:
  const RecordRules& upload_rules_;
};

std::unique_ptr<FileValidator> NewFileValidator() { return std::make_unique<FileValidatorImpl>(); }

}  // namespace korvel::validator
