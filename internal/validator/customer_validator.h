#pragma once

#include <memory>

#include "internal/contract/customer.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Error codes of the customer checks.
inline constexpr const char* kCustomerValidationError = "VALIDATION_ERROR";
inline constexpr const char* kCustomerInvalidName = "INVALID_NAME";
inline constexpr const char* kCustomerInvalidEmail = "INVALID_EMAIL";
inline constexpr const char* kCustomerInvalidPhone = "INVALID_PHONE";
inline constexpr const char* kCustomerInvalidAddress = "INVALID_ADDRESS";
inline constexpr const char* kCustomerMissingFields = "MISSING_FIELDS";
inline constexpr const char* kCustomerInvalidSearch = "INVALID_SEARCH";
inline constexpr const char* kCustomerInvalidSortField = "INVALID_SORT_FIELD";
inline constexpr const char* kCustomerInvalidSortOrder = "INVALID_SORT_ORDER";

// Checks of the customer requests. The declared rules come first, then the field checks; the
// first failure wins (message = reason, `code` = one of the codes above). The checks normalise
// the request in place: trimmed texts, lower-cased e-mail, sort field and order. Lengths count
// bytes.
// The declared rules of the customer requests (the API document reads them too).
const RecordRules& CreateCustomerRules();
const RecordRules& UpdateCustomerRules();
const RecordRules& ListCustomersRules();
const RecordRules& SetDefaultCustomerRules();

class CustomerValidator {
 public:
  virtual ~CustomerValidator() = default;
  virtual Status ValidateCreateCustomerRequest(contract::CreateCustomerRequest& req) const = 0;
  virtual Status ValidateUpdateCustomerRequest(contract::UpdateCustomerRequest& req) const = 0;
  virtual Status ValidateListCustomersRequest(contract::ListCustomersRequest& req) const = 0;
  virtual Status ValidateSetDefaultCustomerRequest(
      contract::SetDefaultCustomerRequest& req) const = 0;
};

std::unique_ptr<CustomerValidator> NewCustomerValidator();

}  // namespace korvel::validator
