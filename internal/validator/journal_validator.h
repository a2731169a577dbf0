#pragma once

#include <memory>

#include "internal/models/journal.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Declared-rule checks of the journal queries; a failure's message is the checker's text, one
// line per failing field.
class JournalValidator {
 public:
  virtual ~JournalValidator() = default;
  virtual Status Validate(const models::ListJournalRequest& req) const = 0;
  virtual Status Validate(const models::VerifyJournalRequest& req) const = 0;
  virtual Status Validate(const models::ExportJournalRequest& req) const = 0;
};

std::unique_ptr<JournalValidator> NewJournalValidator();

}  // namespace korvel::validator
