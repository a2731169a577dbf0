#pragma once

#include <re2/re2.h>

#include <string>

#include "internal/validator/organization_validator.h"

namespace korvel::validator {

class OrganizationValidatorImpl final : public OrganizationValidator {
 public:
  Status ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const override;
  Status ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const override;
  Status ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest& req) const override;

 private:
  bool MatchesEmail(const std::string& email) const { return RE2::FullMatch(email, email_); }
  bool MatchesPhone(const std::string& phone) const { return RE2::FullMatch(phone, phone_); }

  // Compiled once, when the validator is built at start; the whole text must match.
  const RE2 email_{"^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"};
  // An optional plus, a non-zero digit, then 1 to 14 digits.
  const RE2 phone_{"^\\+?[1-9][0-9]{1,14}$"};
};

}  // namespace korvel::validator
