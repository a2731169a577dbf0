#pragma once

#include "internal/validator/journal_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// The rule sets are parsed when the validator is built, at start.
class JournalValidatorImpl final : public JournalValidator {
 public:
  JournalValidatorImpl();

  Status Validate(const models::ListJournalRequest& req) const override;
  Status Validate(const models::VerifyJournalRequest& req) const override;
  Status Validate(const models::ExportJournalRequest& req) const override;

 private:
  RecordRules list_;
  RecordRules verify_;
  RecordRules export_;
};

}  // namespace korvel::validator
