/*
 * Carries payment method requests to the processor and wraps what comes back in an envelope. Each
 * operation picks its own failure code, while the entity is the same for all and the text is the
 * processor's message. Organization ids arrive as arguments and no request context is used.
 * Creation is the one operation that alters its input, by stamping the organization onto a copy.
 */
#include "internal/service/payment_method_service.h"

#include <utility>

namespace korvel::service {

namespace {
constexpr const char* kEntity = "payment_method";

// The code is a parameter because it depends on the operation that failed, not on the kind of
// error the processor reports.
contract::Response Failure(const char* code, const Error& err) {
  return contract::BuildErrorResponse({contract::NewResponseError(code, kEntity, err.message)});
}
}  // namespace

class PaymentMethodServiceImpl final : public PaymentMethodService {
 public:
  explicit PaymentMethodServiceImpl(const processor::PaymentMethodProcessor& processor)
      : processor_(processor) {}

  contract::Response CreatePaymentMethod(
      const util::Uuid& organization_id,
      const contract::CreatePaymentMethodRequest& req) const override {
    // Works on a copy, since req is const and the organization has to be set before the processor
    // sees it.
    models::CreatePaymentMethodRequest create = req;
    // Must come after the copy: it overwrites any organization that came over from req, so the new
    // method belongs to the organization given as the argument.
    create.organization_id = organization_id;
    auto created = processor_.CreatePaymentMethod(create);
    if (!created) return Failure(kPaymentMethodCreateError, created.error());
    return contract::BuildSuccessResponse(*created);
  }

  contract::Response GetPaymentMethodByID(const util::Uuid& organization_id,
                                          const util::Uuid& id) const override {
    auto method = processor_.GetPaymentMethodByID(organization_id, id);
    // Any failure of the lookup is answered with the not-found code, whatever its cause; only the
    // message tells causes apart.
    if (!method) return Failure(kPaymentMethodNotFound, method.error());
    return contract::BuildSuccessResponse(*method);
  }

  contract::Response ListPaymentMethods(
      const util::Uuid& organization_id,
      const contract::ListPaymentMethodsRequest& req) const override {
    auto page = processor_.ListPaymentMethods(organization_id, req);
    // The same code is used when listing active methods fails, so a client cannot tell the two
    // listings apart by code.
    if (!page) return Failure(kPaymentMethodListError, page.error());
    return contract::BuildSuccessResponse(*page);
  }

  contract::Response UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const contract::UpdatePaymentMethodRequest& req) const override {
    auto updated = processor_.UpdatePaymentMethod(organization_id, id, req);
    if (!updated) return Failure(kPaymentMethodUpdateError, updated.error());
    return contract::BuildSuccessResponse(*updated);
  }

  contract::Response DeletePaymentMethod(const util::Uuid& organization_id,
                                         const util::Uuid& id) const override {
    auto deleted = processor_.DeletePaymentMethod(organization_id, id);
    if (!deleted) return Failure(kPaymentMethodDeleteError, deleted.error());
    // No record is returned after a deletion, so the payload is a small object with a message.
    contract::Json data = contract::Json::object();
    data["message"] = "Payment method deleted successfully";
    return contract::BuildSuccessResponse(std::move(data));
  }

  contract::Response GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id,
      const util::Uuid& requested_organization_id) const override {
    // Both ids go to the processor in this order. They have the same type, so the compiler would
    // not notice if they were swapped.
    auto methods = processor_.GetActivePaymentMethodsByOrganization(organization_id,
                                                                    requested_organization_id);
    if (!methods) return Failure(kPaymentMethodListError, methods.error());
    return contract::BuildSuccessResponse(*methods);
  }

 private:
  const processor::PaymentMethodProcessor& processor_;
};

// The service keeps a reference to the processor passed in, so that processor must outlive the
// returned object.
std::unique_ptr<PaymentMethodService> NewPaymentMethodService(
    const processor::PaymentMethodProcessor& processor) {
  return std::make_unique<PaymentMethodServiceImpl>(processor);
}

}  // namespace korvel::service
