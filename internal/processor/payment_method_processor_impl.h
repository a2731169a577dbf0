/*
 * Declares the implementation of the payment method interface on top of a repository and a
 * database handle, both borrowed. The public operations take the caller's organization, and two
 * private helpers hold the rules they have in common: one ties a row to that organization, the
 * other guards the name. Both return an error instead of throwing their verdict, so it can be
 * passed straight on.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/payment_method_processor.h"
#include "internal/repository/payment_method_repository.h"

namespace korvel::processor {

class PaymentMethodProcessorImpl final : public PaymentMethodProcessor {
 public:
  // Binds references without taking ownership, so the repository and the database must both
  // outlive this object.
  PaymentMethodProcessorImpl(const repository::PaymentMethodRepository& repo,
                             db::Database& database)
      : repo_(repo), db_(database) {}

  Result<models::PaymentMethodResponse> CreatePaymentMethod(
      const models::CreatePaymentMethodRequest& req) const override;
  Result<models::PaymentMethodResponse> GetPaymentMethodByID(const util::Uuid& organization_id,
                                                             const util::Uuid& id) const override;
  Result<models::ListPaymentMethodsResponse> ListPaymentMethods(
      const util::Uuid& organization_id,
      const models::ListPaymentMethodsRequest& req) const override;
  Result<models::PaymentMethodResponse> UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdatePaymentMethodRequest& req) const override;
  Status DeletePaymentMethod(const util::Uuid& organization_id,
                             const util::Uuid& id) const override;
  Result<std::vector<models::PaymentMethodResponse>> GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id,
      const util::Uuid& requested_organization_id) const override;

 private:
  // The row when it exists and belongs to the organization, else "record not found".
  Result<entities::PaymentMethod> LoadOwned(const util::Uuid& organization_id,
                                            const util::Uuid& id) const;
  // Fails when the organization already has a method of that exact name.
  Status CheckNameFree(const util::Uuid& organization_id, const std::string& name,
                       const std::optional<util::Uuid>& excluded_id) const;

  // Const methods can still work with the database: constness of this object does not reach
  // through a reference member. The references also rule out assignment.
  const repository::PaymentMethodRepository& repo_;
  db::Database& db_;
};

}  // namespace korvel::processor
