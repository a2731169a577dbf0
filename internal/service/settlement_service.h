/*
 * Defines the interface for taking payments, refunding them, and voiding or refunding orders,
 * together with its implementation over a borrowed SettlementProcessor. Taking a payment returns a
 * payment record, while the other operations report only a Status. Each operation can also carry
 * an optional processor::TxHook, given as a pointer that is null by default.
 */
#pragma once

#include <string>

#include "internal/models/order.h"
#include "internal/models/settlement.h"
#include "internal/processor/settlement_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// The checks of the settlement requests before the processor runs, and the wrapping of its
// failures ("failed to create payment: ..."). Each acts within `organization_id`.
class SettlementService {
 public:
  virtual ~SettlementService() = default;
  // Unlike the other operations, this one has no separate user id parameter.
  virtual Result<models::PaymentResponse> CreatePayment(
      const models::CreatePaymentRequest& req, const util::Uuid& organization_id,
      const processor::TxHook* hook = nullptr) const = 0;
  // `user_id` and `organization_id` stand side by side with the same type, so a swap compiles; the
  // user comes first here and in the order operations.
  virtual Status RefundPayment(const util::Uuid& payment_id, double amount,
                               const std::string& reason, const util::Uuid& user_id,
                               const util::Uuid& organization_id,
                               const processor::TxHook* hook = nullptr) const = 0;
  // The order has no parameter of its own, so it has to be named inside `req`; RefundOrder takes
  // its order id separately.
  virtual Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                           const util::Uuid& organization_id,
                           const processor::TxHook* hook = nullptr) const = 0;
  virtual Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                             const util::Uuid& user_id, const util::Uuid& organization_id,
                             const processor::TxHook* hook = nullptr) const = 0;
};

class SettlementServiceImpl final : public SettlementService {
 public:
  explicit SettlementServiceImpl(const processor::SettlementProcessor& processor)
      : processor_(processor) {}

  // Default arguments follow the static type of the call and are not inherited by overrides.
  // Through SettlementService the hook may be left out, but through this class it must be passed,
  // as nullptr if there is none.
  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& organization_id,
                                                const processor::TxHook* hook) const override;
  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const util::Uuid& user_id, const util::Uuid& organization_id,
                       const processor::TxHook* hook) const override;
  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id, const processor::TxHook* hook) const override;
  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const processor::TxHook* hook) const override;

 private:
  // Borrowed from the creator, who must keep it alive longer than the service.
  const processor::SettlementProcessor& processor_;
};

}  // namespace korvel::service
