/*
 * Declares the concrete payment method service over a borrowed processor. Its overrides take
 * organization ids directly instead of a request context, and each returns a complete envelope, so
 * callers have no Result to unpack.
 */
#pragma once

#include "internal/processor/payment_method_processor.h"
#include "internal/service/payment_method_service.h"

namespace korvel::service {

class PaymentMethodServiceImpl final : public PaymentMethodService {
 public:
  explicit PaymentMethodServiceImpl(const processor::PaymentMethodProcessor& processor)
      : processor_(processor) {}

  contract::Response CreatePaymentMethod(
      const util::Uuid& organization_id,
      const contract::CreatePaymentMethodRequest& req) const override;
  contract::Response GetPaymentMethodByID(const util::Uuid& organization_id,
                                          const util::Uuid& id) const override;
  contract::Response ListPaymentMethods(
      const util::Uuid& organization_id,
      const contract::ListPaymentMethodsRequest& req) const override;
  contract::Response UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const contract::UpdatePaymentMethodRequest& req) const override;
  contract::Response DeletePaymentMethod(const util::Uuid& organization_id,
                                         const util::Uuid& id) const override;
  // Two ids of one type stand side by side here, so keep their order the same as in the interface
  // when editing.
  contract::Response GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id,
      const util::Uuid& requested_organization_id) const override;

 private:
  // The only member; the service neither creates nor frees the processor.
  const processor::PaymentMethodProcessor& processor_;
};

}  // namespace korvel::service
