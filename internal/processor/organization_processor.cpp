/*
 * Onboards organizations and handles later reads, changes and deletion of them on top of three
 * repositories and one database handle. Onboarding looks up the requested addresses first, then
 * writes organization, admin user and outlet through the executor of a single transaction, each
 * later row carrying the new organization's id. The other operations go straight to the
 * organization repository with the database handle itself. Repository errors reach the caller
 * either unchanged or wrapped with the step that failed, and a taken address gets its own message.
 */
#include "internal/processor/organization_processor.h"

#include "internal/processor/organization_processor.h"

#include <string>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/util/paging.h"
#include "internal/util/password.h"

namespace korvel::processor {

namespace {

// Compared with the constraint name reported by a failed user insert, so it must equal the name of
// the unique index in the database. With a different name, a duplicate address would come back as
// the general "failed to create admin user" error.
constexpr const char* kUserEmailIndex = "uq_users_email";

// Shared by the lookup before the transaction and the handling of the failed insert, so both
// report a taken address in the same words.
std::string UserExists(const std::string& email) {
  return "user with email " + email + " already exists";
}

std::string OrganizationExists(const std::string& email) {
  return "organization with email " + email + " already exists";
}

}  // namespace

class OrganizationProcessorImpl final : public OrganizationProcessor {
 public:
  OrganizationProcessorImpl(const repository::OrganizationRepository& organizations,
                            const repository::OutletRepository& outlets,
                            const repository::UserRepository& users, db::Database& database)
      : organizations_(organizations), outlets_(outlets), users_(users), db_(database) {}

  Result<models::CreateOrganizationResponse> CreateOrganization(
      const appcontext::ContextInfo& /*ctx*/,
      const models::CreateOrganizationRequest& req) const override {
    // An absent or empty organization address skips the lookup, so organizations without one do
    // not collide with each other here.
    if (req.organization_email && !req.organization_email->empty()) {
      auto existing = organizations_.GetByEmail(db_, *req.organization_email);
      if (existing) return Fail(OrganizationExists(*req.organization_email));
      // Only "not found" means the address is free. Any other error ends the request, because
      // going on would treat a failed read as proof that nobody has the address.
      if (!existing.error().IsNotFound()) return Fail(existing.error());
    }
    {
      auto existing = users_.GetByEmail(db_, req.admin_email);
      if (existing) return Fail(UserExists(req.admin_email));
      if (!existing.error().IsNotFound()) return Fail(existing.error());
    }

    // Lives outside the callback because the callback can return only a status; the reply is
    // carried out through this captured variable.
    models::CreateOrganizationResponse created;
    // The organization must be inserted first, since the user and the outlet both take its stored
    // id. Every write uses `ex` rather than `db_`, which is what ties it to this transaction.
    Status done = db_.RunInTransaction([&](db::Executor& ex) -> Status {
      entities::Organization organization;
      organization.name = req.organization_name;
      organization.email = req.organization_email;
      organization.phone_number = req.organization_phone_number;
      organization.plan_type = req.plan_type;
      auto stored_organization = organizations_.Create(ex, std::move(organization));
      if (!stored_organization) {
        return Fail(Wrap("failed to create organization", stored_organization.error()));
      }

      // The organization row is already inserted at this point, so a hashing failure has to leave
      // through the callback's error for that row to be undone.
      KORVEL_TRY_WRAP(auto hash, util::password::Hash(req.admin_password),
                      "failed to hash password");

      entities::User admin;
      admin.organization_id = stored_organization->id;
      admin.name = req.admin_name;
      admin.email = req.admin_email;
      admin.password_hash = std::move(hash);
      admin.role = constants::Role::kAdmin;
      admin.is_active = true;  // permissions stay absent: the column default applies
      auto stored_admin = users_.Create(ex, std::move(admin));
      if (!stored_admin) {
        // A concurrent onboarding took the address between the check above and this insert.
        if (stored_admin.error().IsUniqueViolation() &&
            stored_admin.error().constraint == kUserEmailIndex) {
          // Both the error kind and the index name must match to get here. A violation of some
          // other unique constraint is not about the address and falls through to the wrapped
          // error below.
          return Fail(UserExists(req.admin_email));
        }
        return Fail(Wrap("failed to create admin user", stored_admin.error()));
      }

      entities::Outlet outlet;
      outlet.organization_id = stored_organization->id;
      outlet.name = req.outlet_name;
      outlet.address = req.outlet_address;
      outlet.timezone = req.outlet_timezone;
      outlet.currency = req.outlet_currency;
      // The request has no say in the rate of this first outlet: it starts at 0 and can be changed
      // later through an outlet update.
      outlet.tax_rate = 0;
      outlet.is_active = true;
      KORVEL_TRY_WRAP(auto stored_outlet, outlets_.Create(ex, std::move(outlet)),
                      "failed to create default outlet");

      // Filled in only after the last insert has succeeded. The moves also have to stay below the
      // outlet, which still reads the id from `stored_organization`.
      created.organization = std::move(*stored_organization);
      created.admin_user = std::move(*stored_admin);
      created.default_outlet = std::move(stored_outlet);
      return {};
    });
    // A failed transaction returns its error alone, and `created` is dropped even if the callback
    // had already filled it.
    if (!done) return Fail(done.error());
    return created;
  }

  Result<models::OrganizationList> ListOrganizations(
      const appcontext::ContextInfo& /*ctx*/,
      const models::ListOrganizationsRequest& req) const override {
    repository::OrganizationFilter filter;
    filter.plan_type = req.plan_type;
    filter.name = req.search;  // the whole name, not a part of it
    // The offset and the query must use the same limit; otherwise consecutive pages would overlap
    // or skip rows.
    const int64_t offset = binding::Paging{req.page, req.limit}.Offset();
    KORVEL_TRY_WRAP(auto page, organizations_.List(db_, filter, req.limit, offset),
                    "failed to get organizations");
    models::OrganizationList out;
    out.total = page.total;
    out.organizations = std::move(page.organizations);
    return out;
  }

  Result<models::OrganizationResponse> GetOrganizationByID(const appcontext::ContextInfo& /*ctx*/,
                                                           const util::Uuid& id) const override {
    KORVEL_TRY_WRAP(auto organization, organizations_.GetByID(db_, id), "organization not found");
    return organization;
  }

  Result<models::OrganizationResponse> UpdateOrganization(
      const appcontext::ContextInfo& /*ctx*/, const util::Uuid& id,
      const models::UpdateOrganizationRequest& req) const override {
    KORVEL_TRY_WRAP(auto organization, organizations_.GetByID(db_, id), "organization not found");

    // The lookup runs only when the address really changes. Sending the present address again
    // costs no query, while giving a first address to an organization that has none does.
    if (req.email && (!organization.email || *organization.email != *req.email)) {
      auto other = organizations_.GetByEmail(db_, *req.email);
      // A match on the organization being updated is no conflict; only another id holding the
      // address refuses the update.
      if (other && other->id != organization.id) return Fail(OrganizationExists(*req.email));
      if (!other && !other.error().IsNotFound()) return Fail(other.error());
    }

    // An absent field keeps the stored value: a request with just a name leaves address, phone
    // number and plan type as they were read. Absence therefore cannot be used to clear a field.
    if (req.name) organization.name = *req.name;
    if (req.email) organization.email = *req.email;
    if (req.phone_number) organization.phone_number = *req.phone_number;
    if (req.plan_type) organization.plan_type = *req.plan_type;

    KORVEL_TRY_WRAP(auto saved, organizations_.Update(db_, std::move(organization)),
                    "failed to update organization");
    return saved;
  }

  Status DeleteOrganization(const appcontext::ContextInfo& /*ctx*/,
                            const util::Uuid& id) const override {
    // Read first so that an unknown id is answered with "organization not found" instead of
    // depending on what the delete reports for it.
    KORVEL_CHECK_WRAP(organizations_.GetByID(db_, id), "organization not found");
    KORVEL_CHECK_WRAP(organizations_.Delete(db_, id), "failed to delete organization");
    return {};
  }

 private:
  // Held by reference and not owned: the repositories and the database must outlive this object.
  const repository::OrganizationRepository& organizations_;
  const repository::OutletRepository& outlets_;
  const repository::UserRepository& users_;
  db::Database& db_;
};

std::unique_ptr<OrganizationProcessor> NewOrganizationProcessor(
    const repository::OrganizationRepository& organizations,
    const repository::OutletRepository& outlets, const repository::UserRepository& users,
    db::Database& database) {
  return std::make_unique<OrganizationProcessorImpl>(organizations, outlets, users, database);
}

}  // namespace korvel::processor
