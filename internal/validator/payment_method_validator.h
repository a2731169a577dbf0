#pragma once

#include <memory>

#include "internal/contract/payment_method.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Declared-rule checks of the payment-method requests. A failure's message is the checker's
// text (one line per failing field) and its `code` is "304".
// The declared rules of the payment-method requests (the API document reads them too).
const RecordRules& CreatePaymentMethodRules();
const RecordRules& UpdatePaymentMethodRules();
const RecordRules& ListPaymentMethodsRules();

class PaymentMethodValidator {
 public:
  virtual ~PaymentMethodValidator() = default;
  virtual Status ValidateCreatePaymentMethodRequest(
      const contract::CreatePaymentMethodRequest& req) const = 0;
  virtual Status ValidateUpdatePaymentMethodRequest(
      const contract::UpdatePaymentMethodRequest& req) const = 0;
  virtual Status ValidateListPaymentMethodsRequest(
      const contract::ListPaymentMethodsRequest& req) const = 0;
};

std::unique_ptr<PaymentMethodValidator> NewPaymentMethodValidator();

}  // namespace korvel::validator
