#include "internal/processor/payment_method_processor.h"

#include <utility>

#include "internal/mappers/payment_method_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

Result<entities::PaymentMethod> PaymentMethodProcessorImpl::LoadOwned(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto method = repo_.GetByID(id);
  if (!method) return Fail(method.error());
  if (method->organization_id != organization_id) return Fail(NotFoundError());
  return method;
}

Status PaymentMethodProcessorImpl::CheckNameFree(
    const util::Uuid& organization_id, const std::string& name,
    const std::optional<util::Uuid>& excluded_id) const {
  auto exists = repo_.ExistsByName(organization_id, name, excluded_id);
  if (!exists) {
    return Fail(Wrap("failed to check payment method name uniqueness", exists.error()));
  }
  if (*exists) {
    return Fail("payment method with name '" + name + "' already exists for this organization");
  }
  return {};
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::CreatePaymentMethod(
    const models::CreatePaymentMethodRequest& req) const {
  if (auto free = CheckNameFree(req.organization_id, req.name, std::nullopt); !free) {
    return Fail(free.error());
  }
  entities::PaymentMethod method;
  method.organization_id = req.organization_id;
  method.name = req.name;
  method.type = req.type;
  method.processor = req.processor;
  if (req.configuration) method.configuration = entities::Metadata(*req.configuration);
  method.is_active = req.is_active.value_or(true);
  if (auto created = repo_.Create(method); !created) {
    return Fail(Wrap("failed to create payment method", created.error()));
  }
  auto stored = repo_.GetByID(method.id);
  if (!stored) return Fail(Wrap("failed to retrieve created payment method", stored.error()));
  return mappers::PaymentMethodEntityToResponse(*stored);
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::GetPaymentMethodByID(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto method = LoadOwned(organization_id, id);
  if (!method) return Fail(Wrap("payment method not found", method.error()));
  return mappers::PaymentMethodEntityToResponse(*method);
}

Result<models::ListPaymentMethodsResponse> PaymentMethodProcessorImpl::ListPaymentMethods(
    const util::Uuid& organization_id, const models::ListPaymentMethodsRequest& req) const {
  repository::PaymentMethodFilters filters;
  filters.organization_id = organization_id;
  filters.type = req.type;
  filters.is_active = req.is_active;
  if (req.search && !req.search->empty()) filters.search = req.search;
  int64_t total = 0;
  // page and limit were checked by the validator (page >= 1, limit 1..100).
  binding::Paging paging{req.page, req.limit};
  auto rows = repo_.List(filters, req.limit, paging.Offset(), total);
  if (!rows) return Fail(Wrap("failed to list payment methods", rows.error()));
  models::ListPaymentMethodsResponse out;
  out.payment_methods = mappers::PaymentMethodEntitiesToResponses(*rows);
  out.total_count = total;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = binding::TotalPages(total, req.limit);
  return out;
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::UpdatePaymentMethod(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdatePaymentMethodRequest& req) const {
  auto method = LoadOwned(organization_id, id);
  if (!method) return Fail(Wrap("payment method not found", method.error()));
  if (req.name && *req.name != method->name) {
    if (auto free = CheckNameFree(method->organization_id, *req.name, method->id); !free) {
      return Fail(free.error());
    }
  }
  if (req.name) method->name = *req.name;
  if (req.type) method->type = *req.type;
  if (req.processor) method->processor = *req.processor;
  // A given object replaces the stored configuration whole, an empty object included.
  if (req.configuration) method->configuration = entities::Metadata(*req.configuration);
  if (req.is_active) method->is_active = *req.is_active;
  if (auto saved = repo_.Update(*method); !saved) {
    return Fail(Wrap("failed to update payment method", saved.error()));
  }
  auto stored = repo_.GetByID(method->id);
  if (!stored) return Fail(Wrap("failed to retrieve updated payment method", stored.error()));
  return mappers::PaymentMethodEntityToResponse(*stored);
}

Status PaymentMethodProcessorImpl::DeletePaymentMethod(const util::Uuid& organization_id,
                                                       const util::Uuid& id) const {
  auto method = LoadOwned(organization_id, id);
  if (!method) return Fail(Wrap("payment method not found", method.error()));
  if (auto deleted = repo_.Delete(method->id); !deleted) {
    return Fail(Wrap("failed to delete payment method", deleted.error()));
  }
  return {};
}

Result<std::vector<models::PaymentMethodResponse>>
PaymentMethodProcessorImpl::GetActivePaymentMethodsByOrganization(
    const util::Uuid& organization_id, const util::Uuid& requested_organization_id) const {
  auto rows = repo_.GetActiveByOrganizationID(requested_organization_id);
  if (!rows) return Fail(Wrap("failed to get active payment methods", rows.error()));
  std::vector<entities::PaymentMethod> own;
  for (auto& m : *rows) {
    if (m.organization_id == organization_id) own.push_back(std::move(m));
  }
  return mappers::PaymentMethodEntitiesToResponses(own);
}

}  // namespace korvel::processor
