/*
 * Manages an organization's customers: creation, lookup, listing, changes, deletion and the choice
 * of a default customer. Operations on a given customer start from a lookup by id and organization
 * together, so later steps can rely on ownership. E-mail addresses are checked before a write for
 * a clear answer, while the unique index has the final word. Changes of the default customer run
 * in a transaction, and single writes go straight to the database.
 */
#include "internal/processor/customer_processor.h"

#include <utility>

#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Used by the early checks and by the index violation, so a caller cannot tell which of them
// refused the address.
constexpr const char* kEmailTaken = "email already exists for this organization";

// A write refused by the per-organization e-mail index lost a race with a concurrent writer of
// the same address; it gets the same answer as the check that runs before the write.
Error WriteError(std::string_view step, Error err) {
  // The constraint is compared too, because a clash on a different unique index is not about the
  // e-mail address.
  if (err.IsUniqueViolation() && err.constraint == repository::kCustomerEmailIndex) {
    return Error(kEmailTaken);
  }
  return Wrap(step, std::move(err));
}

// Names are matched exactly, including case. Anything else, an empty name included, gives kNone
// rather than an error.
repository::CustomerSortField SortFieldOf(const std::string& name) {
  if (name == "name") return repository::CustomerSortField::kName;
  if (name == "email") return repository::CustomerSortField::kEmail;
  if (name == "created_at") return repository::CustomerSortField::kCreatedAt;
  if (name == "updated_at") return repository::CustomerSortField::kUpdatedAt;
  return repository::CustomerSortField::kNone;
}

}  // namespace

class CustomerProcessorImpl final : public CustomerProcessor {
 public:
  CustomerProcessorImpl(const repository::CustomerRepository& repo, db::Database& database)
      : repo_(repo), db_(database) {}

  Result<models::CustomerResponse> CreateCustomer(
      const models::CreateCustomerRequest& req, const util::Uuid& organization_id) const override {
    // A customer without an e-mail address skips the check.
    if (req.email) {
      // A failed lookup counts as "not found"; the unique index still guards the insert.
      if (auto existing = repo_.GetByEmail(db_, *req.email, organization_id); existing) {
        return Fail(kEmailTaken);
      }
    }
    entities::Customer customer;
    customer.organization_id = organization_id;
    customer.name = req.name;
    customer.email = req.email;
    customer.phone = req.phone;
    customer.address = req.address;
    // A new customer never starts as the default; that takes SetDefaultCustomer or
    // EnsureDefaultCustomer.
    customer.is_default = false;
    customer.is_active = true;
    customer.metadata = entities::Metadata::Empty();
    if (auto created = repo_.Create(db_, customer); !created) {
      return Fail(WriteError("failed to create customer", created.error()));
    }
    return customer;
  }

  Result<models::CustomerResponse> GetCustomer(const util::Uuid& id,
                                               const util::Uuid& organization_id) const override {
    return LoadOwned(id, organization_id);
  }

  Result<models::PaginatedResponse> ListCustomers(
      const models::ListCustomersQuery& query, const util::Uuid& organization_id) const override {
    // The normalized values serve the query and the reply alike, so the reply reports the page and
    // limit really used, not the raw ones.
    binding::Paging paging = binding::NormalizePaging(query.page, query.limit);
    repository::CustomerListFilter filter = query;
    // Set after the copy, so the organization passed by the caller replaces whatever the query
    // carried.
    filter.organization_id = organization_id;
    // Only the exact text "desc" sorts downwards; any other value, or none, sorts upwards.
    const repository::CustomerOrder order{SortFieldOf(query.sort_by), query.sort_order == "desc"};
    KORVEL_TRY_WRAP(auto page, repo_.List(db_, filter, order, paging.limit, paging.Offset()),
                    "failed to list customers");
    models::PaginatedResponse out;
    out.data = std::move(page.customers);
    out.total_count = page.total_count;
    out.page = paging.page;
    out.limit = paging.limit;
    // Based on the count over all pages, not on the rows of this one.
    out.total_pages = binding::TotalPages(page.total_count, paging.limit);
    return out;
  }

  Result<models::CustomerResponse> UpdateCustomer(
      const util::Uuid& id, const util::Uuid& organization_id,
      const models::UpdateCustomerRequest& req) const override {
    KORVEL_TRY(auto customer, LoadOwned(id, organization_id));
    // The lookup runs only when the address really changes; a customer stored without one counts
    // as different from any given address.
    if (req.email && customer.email != req.email) {
      auto holder = repo_.GetByEmail(db_, *req.email, organization_id);
      // A match on the customer itself is no conflict. A failed lookup lets the update go on, and
      // the index decides at the write.
      if (holder && holder->id != customer.id) return Fail(kEmailTaken);
    }
    // Absent fields keep their stored values, so this request can replace an address or phone
    // number but not clear it by leaving it out.
    if (req.name) customer.name = *req.name;
    if (req.email) customer.email = *req.email;
    if (req.phone) customer.phone = *req.phone;
    if (req.address) customer.address = *req.address;
    if (req.is_active) customer.is_active = *req.is_active;
    if (auto saved = repo_.Update(db_, customer); !saved) {
      return Fail(WriteError("failed to update customer", saved.error()));
    }
    return customer;
  }

  Status DeleteCustomer(const util::Uuid& id, const util::Uuid& organization_id) const override {
    KORVEL_TRY(const auto customer, LoadOwned(id, organization_id));
    // The default customer is refused here, before the repository is asked to delete anything.
    if (customer.is_default) return Fail("cannot delete default customer");
    KORVEL_CHECK_WRAP(repo_.Delete(db_, customer.id), "failed to delete customer");
    return {};
  }

  Result<models::CustomerResponse> SetDefaultCustomer(
      const util::Uuid& id, const util::Uuid& organization_id) const override {
    // Loading first proves that the customer belongs to the organization; a foreign id stops here,
    // before the transaction opens.
    KORVEL_TRY(const auto customer, LoadOwned(id, organization_id));
    KORVEL_CHECK_WRAP(db_.RunInTransaction([&](db::Executor& tx) {
      return repo_.SetAsDefault(tx, customer.id, organization_id);
    }),
                      "failed to set default customer");
    // Read again because the copy loaded above predates the change and may still carry the old
    // default flag. The lookup by id alone is enough, as ownership was settled above.
    KORVEL_TRY_WRAP(auto updated, repo_.GetByID(db_, customer.id),
                    "failed to get updated customer");
    return updated;
  }

  Result<models::CustomerResponse> GetDefaultCustomer(
      const util::Uuid& organization_id) const override {
    KORVEL_TRY_WRAP(auto customer, repo_.GetDefaultCustomer(db_, organization_id),
                    "default customer not found");
    return customer;
  }

  Result<models::CustomerResponse> EnsureDefaultCustomer(
      const util::Uuid& organization_id) const override {
    // An existing default is returned without opening a transaction, so repeated calls do not
    // create another. Any failed lookup, not just a missing row, leads on to the creation below.
    if (auto existing = repo_.GetDefaultCustomer(db_, organization_id); existing) {
      return std::move(*existing);
    }
    KORVEL_TRY_WRAP(auto created, db_.InTransaction([&](db::Tx& tx) {
      return repo_.CreateDefaultCustomer(tx, organization_id);
    }),
                    "failed to create default customer");
    return created;
  }

 private:
  // The organization's customer, or "customer not found: " and the lookup's failure.
  Result<entities::Customer> LoadOwned(const util::Uuid& id,
                                       const util::Uuid& organization_id) const {
    // The organization is part of the query itself, so a customer of another organization is never
    // loaded.
    KORVEL_TRY_WRAP(auto customer, repo_.GetByIDAndOrganization(db_, id, organization_id),
                    "customer not found");
    return customer;
  }

  // The repository and the database are borrowed and must outlive the processor.
  const repository::CustomerRepository& repo_;
  db::Database& db_;
};

std::unique_ptr<CustomerProcessor> NewCustomerProcessor(const repository::CustomerRepository& repo,
                                                        db::Database& database) {
  return std::make_unique<CustomerProcessorImpl>(repo, database);
}

}  // namespace korvel::processor
