#pragma once

#include <memory>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/models/payment_method.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Business rules of payment methods. Every operation acts within `organization_id`, the
// caller's organization: a method of another organization is answered as missing.
class PaymentMethodProcessor {
 public:
  virtual ~PaymentMethodProcessor() = default;
  virtual Result<models::PaymentMethodResponse> CreatePaymentMethod(
      const models::CreatePaymentMethodRequest& req) const = 0;
  virtual Result<models::PaymentMethodResponse> GetPaymentMethodByID(
      const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Result<models::ListPaymentMethodsResponse> ListPaymentMethods(
      const util::Uuid& organization_id, const models::ListPaymentMethodsRequest& req) const = 0;
  virtual Result<models::PaymentMethodResponse> UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdatePaymentMethodRequest& req) const = 0;
  virtual Status DeletePaymentMethod(const util::Uuid& organization_id,
                                     const util::Uuid& id) const = 0;
  // The active methods of `requested_organization_id` that belong to the caller's
  // organization: another organization's id gives an empty list.
  virtual Result<std::vector<models::PaymentMethodResponse>> GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id, const util::Uuid& requested_organization_id) const = 0;
};

std::unique_ptr<PaymentMethodProcessor> NewPaymentMethodProcessor(
    const repository::PaymentMethodRepository& repo, db::Database& database);

}  // namespace korvel::processor
