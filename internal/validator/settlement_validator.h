#pragma once

#include "internal/contract/settlement.h"
#include "internal/util/error.h"

namespace korvel::validator {

// The declared field rules of the settlement bodies. Each reports every failing field at once,
// one checker line per field.
class SettlementValidator {
 public:
  virtual ~SettlementValidator() = default;
  virtual Status ValidateCreatePaymentRequest(const contract::CreatePaymentRequest& req) const = 0;
  virtual Status ValidateRefundPaymentRequest(const contract::RefundPaymentRequest& req) const = 0;
  virtual Status ValidateVoidOrderRequest(const contract::VoidOrderRequest& req) const = 0;
  virtual Status ValidateRefundOrderRequest(const contract::RefundOrderRequest& req) const = 0;
};

class SettlementValidatorImpl final : public SettlementValidator {
 public:
  Status ValidateCreatePaymentRequest(const contract::CreatePaymentRequest& req) const override;
  Status ValidateRefundPaymentRequest(const contract::RefundPaymentRequest& req) const override;
  Status ValidateVoidOrderRequest(const contract::VoidOrderRequest& req) const override;
  Status ValidateRefundOrderRequest(const contract::RefundOrderRequest& req) const override;
};

}  // namespace korvel::validator
