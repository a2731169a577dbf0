#pragma once

#include "internal/validator/payment_method_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

class PaymentMethodValidatorImpl final : public PaymentMethodValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  PaymentMethodValidatorImpl();
  Status ValidateCreatePaymentMethodRequest(
      const contract::CreatePaymentMethodRequest& req) const override;
  Status ValidateUpdatePaymentMethodRequest(
      const contract::UpdatePaymentMethodRequest& req) const override;
  Status ValidateListPaymentMethodsRequest(
      const contract::ListPaymentMethodsRequest& req) const override;

 private:
  const RecordRules& create_rules_;
  const RecordRules& update_rules_;
  const RecordRules& list_rules_;
};

}  // namespace korvel::validator
