#include "internal/service/payment_method_service.h"

#include "internal/transformer/payment_method_transformer.h"

namespace korvel::service {

namespace {
constexpr const char* kEntity = "payment_method";

contract::Response Failure(const char* code, const Error& err) {
  return contract::BuildErrorResponse({contract::NewResponseError(code, kEntity, err.message)});
}
}  // namespace

contract::Response PaymentMethodServiceImpl::CreatePaymentMethod(
    const util::Uuid& organization_id, const contract::CreatePaymentMethodRequest& req) const {
  auto created = processor_.CreatePaymentMethod(
      transformer::CreatePaymentMethodRequestToModel(req, organization_id));
  if (!created) return Failure(kPaymentMethodCreateError, created.error());
  return contract::BuildSuccessResponse(
      transformer::PaymentMethodResponseToContract(*created).ToJson());
}

contract::Response PaymentMethodServiceImpl::GetPaymentMethodByID(const util::Uuid& organization_id,
                                                                  const util::Uuid& id) const {
  auto method = processor_.GetPaymentMethodByID(organization_id, id);
  if (!method) return Failure(kPaymentMethodNotFound, method.error());
  return contract::BuildSuccessResponse(
      transformer::PaymentMethodResponseToContract(*method).ToJson());
}

contract::Response PaymentMethodServiceImpl::ListPaymentMethods(
    const util::Uuid& organization_id, const contract::ListPaymentMethodsRequest& req) const {
  auto page = processor_.ListPaymentMethods(organization_id,
                                            transformer::ListPaymentMethodsRequestToModel(req));
  if (!page) return Failure(kPaymentMethodListError, page.error());
  return contract::BuildSuccessResponse(
      transformer::ListPaymentMethodsResponseToContract(*page).ToJson());
}

contract::Response PaymentMethodServiceImpl::UpdatePaymentMethod(
    const util::Uuid& organization_id, const util::Uuid& id,
    const contract::UpdatePaymentMethodRequest& req) const {
  auto updated = processor_.UpdatePaymentMethod(
      organization_id, id, transformer::UpdatePaymentMethodRequestToModel(req));
  if (!updated) return Failure(kPaymentMethodUpdateError, updated.error());
  return contract::BuildSuccessResponse(
      transformer::PaymentMethodResponseToContract(*updated).ToJson());
}

contract::Response PaymentMethodServiceImpl::DeletePaymentMethod(const util::Uuid& organization_id,
                                                                 const util::Uuid& id) const {
  auto deleted = processor_.DeletePaymentMethod(organization_id, id);
  if (!deleted) return Failure(kPaymentMethodDeleteError, deleted.error());
  contract::Json data = contract::Json::object();
  data["message"] = "Payment method deleted successfully";
  return contract::BuildSuccessResponse(std::move(data));
}

contract::Response PaymentMethodServiceImpl::GetActivePaymentMethodsByOrganization(
    const util::Uuid& organization_id, const util::Uuid& requested_organization_id) const {
  auto methods =
      processor_.GetActivePaymentMethodsByOrganization(organization_id, requested_organization_id);
  if (!methods) return Failure(kPaymentMethodListError, methods.error());
  contract::Json list = contract::Json::array();
  for (const auto& m : *methods) {
    list.push_back(transformer::PaymentMethodResponseToContract(m).ToJson());
  }
  return contract::BuildSuccessResponse(std::move(list));
}

}  // namespace korvel::service
