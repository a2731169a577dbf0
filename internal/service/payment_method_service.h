/*
 * Defines the payment method interface, the error codes its envelopes carry and the factory that
 * creates the service. The codes sit beside the interface so that code including this header can
 * compare against them instead of repeating the strings.
 */
#pragma once

#include <memory>

#include "internal/contract/payment_method.h"
#include "internal/http/envelope.h"
#include "internal/processor/payment_method_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Payment-method operations answering finished envelopes. Failures carry a code of their own
// per operation, entity "payment_method" and the processor's message.
class PaymentMethodService {
 public:
  // Needed because the factory returns the concrete service as a pointer to this class.
  virtual ~PaymentMethodService() = default;
  virtual contract::Response CreatePaymentMethod(
      const util::Uuid& organization_id, const contract::CreatePaymentMethodRequest& req) const = 0;
  virtual contract::Response GetPaymentMethodByID(const util::Uuid& organization_id,
                                                  const util::Uuid& id) const = 0;
  virtual contract::Response ListPaymentMethods(
      const util::Uuid& organization_id, const contract::ListPaymentMethodsRequest& req) const = 0;
  virtual contract::Response UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const contract::UpdatePaymentMethodRequest& req) const = 0;
  virtual contract::Response DeletePaymentMethod(const util::Uuid& organization_id,
                                                 const util::Uuid& id) const = 0;
  // Takes two organization ids of the same type, first organization_id and then the requested one;
  // the order matters at every call.
  virtual contract::Response GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id, const util::Uuid& requested_organization_id) const = 0;
};

// These strings are sent to clients in failure envelopes, so changing one changes the API. Being
// inline, they can be defined in a header that several source files include.
inline constexpr const char* kPaymentMethodCreateError = "PAYMENT_METHOD_CREATE_ERROR";
inline constexpr const char* kPaymentMethodNotFound = "PAYMENT_METHOD_NOT_FOUND";
// Shared by the paged listing and the listing of active methods.
inline constexpr const char* kPaymentMethodListError = "PAYMENT_METHOD_LIST_ERROR";
inline constexpr const char* kPaymentMethodUpdateError = "PAYMENT_METHOD_UPDATE_ERROR";
inline constexpr const char* kPaymentMethodDeleteError = "PAYMENT_METHOD_DELETE_ERROR";

// The caller owns the result and must keep the processor alive while using it.
std::unique_ptr<PaymentMethodService> NewPaymentMethodService(
    const processor::PaymentMethodProcessor& processor);

}  // namespace korvel::service
