#include "internal/processor/customer_processor.h"

#include <utility>

#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

constexpr const char* kEmailTaken = "email already exists for this organization";

// A write refused by the per-organization e-mail index lost a race with a concurrent writer of
// the same address; it gets the same answer as the check that runs before the write.
Error WriteError(std::string_view step, Error err) {
  if (err.IsUniqueViolation() && err.constraint == repository::kCustomerEmailIndex) {
    return Error(kEmailTaken);
  }
  return Wrap(step, std::move(err));
}

repository::CustomerSortField SortFieldOf(const std::string& name) {
  if (name == "name") return repository::CustomerSortField::kName;
  if (name == "email") return repository::CustomerSortField::kEmail;
  if (name == "created_at") return repository::CustomerSortField::kCreatedAt;
  if (name == "updated_at") return repository::CustomerSortField::kUpdatedAt;
  return repository::CustomerSortField::kNone;
}

}  // namespace

Result<models::CustomerResponse> CustomerProcessorImpl::CreateCustomer(
    const models::CreateCustomerRequest& req, const util::Uuid& organization_id) const {
  if (req.email) {
    // A failed lookup counts as "not found"; the unique index still guards the insert.
    if (auto existing = repo_.GetByEmail(*req.email, organization_id); existing) {
      return Fail(kEmailTaken);
    }
  }
  entities::Customer customer;
  customer.organization_id = organization_id;
  customer.name = req.name;
  customer.email = req.email;
  customer.phone = req.phone;
  customer.address = req.address;
  customer.is_default = false;
  customer.is_active = true;
  customer.metadata = entities::Metadata::Empty();
  if (auto created = repo_.Create(customer); !created) {
    return Fail(WriteError("failed to create customer", created.error()));
  }
  return customer;
}

Result<models::CustomerResponse> CustomerProcessorImpl::GetCustomer(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  auto customer = repo_.GetByIDAndOrganization(id, organization_id);
  if (!customer) return Fail(Wrap("customer not found", customer.error()));
  return std::move(*customer);
}

Result<models::PaginatedResponse> CustomerProcessorImpl::ListCustomers(
    const models::ListCustomersQuery& query, const util::Uuid& organization_id) const {
  binding::Paging paging = binding::NormalizePaging(query.page, query.limit);
  repository::CustomerListParams params;
  params.organization_id = organization_id;
  params.offset = paging.Offset();
  params.limit = paging.limit;
  params.search = query.search;
  params.is_active = query.is_active;
  params.is_default = query.is_default;
  params.sort_field = SortFieldOf(query.sort_by);
  params.descending = query.sort_order == "desc";
  auto page = repo_.List(params);
  if (!page) return Fail(Wrap("failed to list customers", page.error()));
  models::PaginatedResponse out;
  out.data = std::move(page->customers);
  out.total_count = page->total_count;
  out.page = paging.page;
  out.limit = paging.limit;
  out.total_pages = binding::TotalPages(page->total_count, paging.limit);
  return out;
}

Result<models::CustomerResponse> CustomerProcessorImpl::UpdateCustomer(
    const util::Uuid& id, const util::Uuid& organization_id,
    const models::UpdateCustomerRequest& req) const {
  auto customer = repo_.GetByIDAndOrganization(id, organization_id);
  if (!customer) return Fail(Wrap("customer not found", customer.error()));
  if (req.email && customer->email != req.email) {
    auto holder = repo_.GetByEmail(*req.email, organization_id);
    if (holder && holder->id != customer->id) return Fail(kEmailTaken);
  }
  if (req.name) customer->name = *req.name;
  if (req.email) customer->email = *req.email;
  if (req.phone) customer->phone = *req.phone;
  if (req.address) customer->address = *req.address;
  if (req.is_active) customer->is_active = *req.is_active;
  if (auto saved = repo_.Update(*customer); !saved) {
    return Fail(WriteError("failed to update customer", saved.error()));
  }
  return std::move(*customer);
}

Status CustomerProcessorImpl::DeleteCustomer(const util::Uuid& id,
                                             const util::Uuid& organization_id) const {
  auto customer = repo_.GetByIDAndOrganization(id, organization_id);
  if (!customer) return Fail(Wrap("customer not found", customer.error()));
  if (customer->is_default) return Fail("cannot delete default customer");
  if (auto deleted = repo_.Delete(customer->id); !deleted) {
    return Fail(Wrap("failed to delete customer", deleted.error()));
  }
  return {};
}

Result<models::CustomerResponse> CustomerProcessorImpl::SetDefaultCustomer(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  auto customer = repo_.GetByIDAndOrganization(id, organization_id);
  if (!customer) return Fail(Wrap("customer not found", customer.error()));
  if (auto set = repo_.SetAsDefault(customer->id, organization_id); !set) {
    return Fail(Wrap("failed to set default customer", set.error()));
  }
  auto updated = repo_.GetByID(customer->id);
  if (!updated) return Fail(Wrap("failed to get updated customer", updated.error()));
  return std::move(*updated);
}

Result<models::CustomerResponse> CustomerProcessorImpl::GetDefaultCustomer(
    const util::Uuid& organization_id) const {
  auto customer = repo_.GetDefaultCustomer(organization_id);
  if (!customer) return Fail(Wrap("default customer not found", customer.error()));
  return std::move(*customer);
}

Result<models::CustomerResponse> CustomerProcessorImpl::EnsureDefaultCustomer(
    const util::Uuid& organization_id) const {
  if (auto existing = repo_.GetDefaultCustomer(organization_id); existing) {
    return std::move(*existing);
  }
  auto created = repo_.CreateDefaultCustomer(organization_id);
  if (!created) return Fail(Wrap("failed to create default customer", created.error()));
  return std::move(*created);
}

}  // namespace korvel::processor
