/*
 * Creates, reads, lists, changes and deletes an organization's payment methods on top of the
 * repository. Lookups by id go through LoadOwned, which hides rows of other organizations, and
 * CheckNameFree runs before a write that sets a new name. Create and update finish by reading the
 * row again and return that copy. Repository errors reach the caller with a description of the
 * failed step in front.
 */
#include "internal/processor/payment_method_processor.h"

#include <utility>

#include "internal/util/paging.h"

namespace korvel::processor {

class PaymentMethodProcessorImpl final : public PaymentMethodProcessor {
 public:
  PaymentMethodProcessorImpl(const repository::PaymentMethodRepository& repo,
                             db::Database& database)
      : repo_(repo), db_(database) {}

  Result<models::PaymentMethodResponse> CreatePaymentMethod(
      const models::CreatePaymentMethodRequest& req) const override {
    // The organization in the request is used for both the name check and the new row; nullopt
    // means that no existing row is excluded from the check.
    KORVEL_CHECK(CheckNameFree(req.organization_id, req.name, std::nullopt));
    entities::PaymentMethod method;
    method.organization_id = req.organization_id;
    method.name = req.name;
    method.type = req.type;
    method.processor = req.processor;
    if (req.configuration) method.configuration = entities::Metadata(*req.configuration);
    // A method is active unless the request says otherwise; an explicit false is kept, because
    // value_or replaces only an absent value.
    method.is_active = req.is_active.value_or(true);
    KORVEL_CHECK_WRAP(repo_.Create(db_, method), "failed to create payment method");
    // This function never sets method.id itself, so the read relies on the id being in place once
    // Create has returned.
    KORVEL_TRY_WRAP(auto stored, repo_.GetByID(db_, method.id),
                    "failed to retrieve created payment method");
    return stored;
  }

  Result<models::PaymentMethodResponse> GetPaymentMethodByID(const util::Uuid& organization_id,
                                                             const util::Uuid& id) const override {
    KORVEL_TRY_WRAP(auto method, LoadOwned(organization_id, id), "payment method not found");
    return method;
  }

  Result<models::ListPaymentMethodsResponse> ListPaymentMethods(
      const util::Uuid& organization_id,
      const models::ListPaymentMethodsRequest& req) const override {
    repository::PaymentMethodFilters filters = req;
    // Assigned after the copy from the request, so that the caller's organization wins over one
    // the request may carry.
    filters.organization_id = organization_id;
    // page and limit were checked by the validator (page >= 1, limit 1..100).
    binding::Paging paging{req.page, req.limit};
    // `page` is a pair: the rows of this page first, then the total count from which total_pages
    // is computed.
    KORVEL_TRY_WRAP(auto page, repo_.List(db_, filters, req.limit, paging.Offset()),
                    "failed to list payment methods");
    models::ListPaymentMethodsResponse out;
    out.payment_methods = std::move(page.first);
    out.total_count = page.second;
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(page.second, req.limit);
    return out;
  }

  Result<models::PaymentMethodResponse> UpdatePaymentMethod(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdatePaymentMethodRequest& req) const override {
    KORVEL_TRY_WRAP(auto method, LoadOwned(organization_id, id), "payment method not found");
    // Must run before the fields are merged, since it compares against the stored name. Sending
    // the current name, say "Cash" for "Cash", skips the lookup; otherwise the method's own id is
    // excluded from it.
    if (req.name && *req.name != method.name) {
      KORVEL_CHECK(CheckNameFree(method.organization_id, *req.name, method.id));
    }
    if (req.name) method.name = *req.name;
    if (req.type) method.type = *req.type;
    if (req.processor) method.processor = *req.processor;
    // A given object replaces the stored configuration whole, an empty object included.
    if (req.configuration) method.configuration = entities::Metadata(*req.configuration);
    if (req.is_active) method.is_active = *req.is_active;
    KORVEL_CHECK_WRAP(repo_.Update(db_, method), "failed to update payment method");
    KORVEL_TRY_WRAP(auto stored, repo_.GetByID(db_, method.id),
                    "failed to retrieve updated payment method");
    return stored;
  }

  Status DeletePaymentMethod(const util::Uuid& organization_id,
                             const util::Uuid& id) const override {
    // Loaded for the ownership check; the delete itself goes by id alone.
    KORVEL_TRY_WRAP(const auto method, LoadOwned(organization_id, id), "payment method not found");
    KORVEL_CHECK_WRAP(repo_.Delete(db_, method.id), "failed to delete payment method");
    return {};
  }

  Result<std::vector<models::PaymentMethodResponse>> GetActivePaymentMethodsByOrganization(
      const util::Uuid& organization_id,
      const util::Uuid& requested_organization_id) const override {
    // The query runs even when the two ids differ, so a failing query is reported in that case
    // too; the filter below then drops rows that are not the caller's.
    KORVEL_TRY_WRAP(auto rows, repo_.GetActiveByOrganizationID(db_, requested_organization_id),
                    "failed to get active payment methods");
    std::vector<models::PaymentMethodResponse> own;
    for (auto& m : rows) {
      if (m.organization_id == organization_id) own.push_back(std::move(m));
    }
    return own;
  }

 private:
  // The row when it exists and belongs to the organization, else "record not found".
  Result<entities::PaymentMethod> LoadOwned(const util::Uuid& organization_id,
                                            const util::Uuid& id) const {
    KORVEL_TRY(auto method, repo_.GetByID(db_, id));
    if (method.organization_id != organization_id) return Fail(NotFoundError());
    return method;
  }

  // Fails when the organization already has a method of that exact name.
  Status CheckNameFree(const util::Uuid& organization_id, const std::string& name,
                       const std::optional<util::Uuid>& excluded_id) const {
    KORVEL_TRY_WRAP(const bool exists, repo_.ExistsByName(db_, organization_id, name, excluded_id),
                    "failed to check payment method name uniqueness");
    if (exists) {
      return Fail("payment method with name '" + name + "' already exists for this organization");
    }
    return {};
  }

  const repository::PaymentMethodRepository& repo_;
  db::Database& db_;
};

std::unique_ptr<PaymentMethodProcessor> NewPaymentMethodProcessor(
    const repository::PaymentMethodRepository& repo, db::Database& database) {
  return std::make_unique<PaymentMethodProcessorImpl>(repo, database);
}

}  // namespace korvel::processor
