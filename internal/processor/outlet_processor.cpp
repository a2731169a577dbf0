/*
 * Lists, reads, creates, updates and deletes the outlets of an organization. Operations on a
 * single existing outlet first load it through one shared helper that compares its organization
 * with the expected one, and go on only if they match. Listing and reading get the organization as
 * an argument, updating takes it from the request, and creating and deleting take it from the
 * context. No transaction is opened here: each repository call runs directly on the database
 * handle.
 */
#include "internal/processor/outlet_processor.h"

#include <utility>

#include "internal/processor/outlet_processor.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {
constexpr const char* kNoOrganizationInContext = "organization ID not found in context";
}

class OutletProcessorImpl final : public OutletProcessor {
 public:
  OutletProcessorImpl(db::Database& database, const repository::OutletRepository& outlets)
      : db_(database), outlets_(outlets) {}

  Result<OutletList> ListOutletsByOrganization(const appcontext::ContextInfo& /*ctx*/,
                                               const util::Uuid& organization_id, int64_t page,
                                               int64_t limit) const override {
    // Turns the page number into the row offset for the query, which gets the same limit so that
    // pages follow on from one another.
    const int64_t offset = binding::Paging{page, limit}.Offset();
    KORVEL_TRY_WRAP(auto found,
                    outlets_.GetByOrganizationIDWithPagination(db_, organization_id, limit, offset),
                    "failed to get outlets");
    return OutletList{std::move(found.outlets), found.total};
  }

  Result<models::OutletResponse> GetOutletByID(const appcontext::ContextInfo& /*ctx*/,
                                               const util::Uuid& organization_id,
                                               const util::Uuid& outlet_id) const override {
    KORVEL_TRY(auto outlet, LoadOwned(organization_id, outlet_id));
    return outlet;
  }

  Result<models::OutletResponse> UpdateOutlet(
      const appcontext::ContextInfo& /*ctx*/, const util::Uuid& outlet_id,
      const models::UpdateOutletRequest& req) const override {
    // The owner is read from the request, not from the context, so the caller must have filled in
    // `organization_id` before calling.
    KORVEL_TRY(auto outlet, LoadOwned(req.organization_id, outlet_id));
    if (req.name) outlet.name = *req.name;
    if (req.address) outlet.address = *req.address;
    // The test is for presence, not for value: a rate of 0 that was sent is stored, and so is
    // `is_active` sent as false. Fields left out keep what was loaded.
    if (req.tax_rate) outlet.tax_rate = *req.tax_rate;
    if (req.is_active) outlet.is_active = *req.is_active;
    // phone_number has no column; currency and timezone are not changed here.
    KORVEL_TRY_WRAP(auto saved, outlets_.Update(db_, std::move(outlet)), "failed to update outlet");
    return saved;
  }

  Result<models::OutletResponse> CreateOutlet(
      const appcontext::ContextInfo& ctx, const models::CreateOutletRequest& req) const override {
    // Without this check the outlet would be inserted under the nil id instead of a real
    // organization.
    if (ctx.OrganizationID.IsNil()) return Fail(kNoOrganizationInContext);
    entities::Outlet outlet;
    // The owner comes from the context alone; nothing in the request is consulted for it.
    outlet.organization_id = ctx.OrganizationID;
    outlet.name = req.name;
    outlet.address = req.address;
    outlet.currency = req.currency;
    outlet.tax_rate = req.tax_rate;
    outlet.is_active = true;
    KORVEL_TRY_WRAP(auto created, outlets_.Create(db_, std::move(outlet)),
                    "failed to create outlet");
    return created;
  }

  Status DeleteOutlet(const appcontext::ContextInfo& ctx,
                      const util::Uuid& outlet_id) const override {
    if (ctx.OrganizationID.IsNil()) return Fail(kNoOrganizationInContext);
    // Must come before the delete, which is given only the outlet id and so cannot tell whose
    // outlet it removes. The loaded outlet itself is not needed, just the success of the check.
    KORVEL_CHECK(LoadOwned(ctx.OrganizationID, outlet_id));
    KORVEL_CHECK_WRAP(outlets_.Delete(db_, outlet_id), "failed to delete outlet");
    return {};
  }

 private:
  // The outlet, when it exists and belongs to `organization_id`; otherwise
  // "outlet not found: record not found" (or the lookup's own error).
  Result<entities::Outlet> LoadOwned(const util::Uuid& organization_id,
                                     const util::Uuid& outlet_id) const {
    auto outlet = outlets_.GetByID(db_, outlet_id);
    if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
    // Outlet ids are random, so naming the refusal tells a caller nothing it could use.
    if (outlet->organization_id != organization_id) {
      return Fail("outlet does not belong to the organization");
    }
    return outlet;
  }

  // Neither member is owned; both must outlive the processor.
  db::Database& db_;
  const repository::OutletRepository& outlets_;
};

// Returns the implementation behind its interface. The caller owns the object, while the database
// and the repository stay with whoever created them.
std::unique_ptr<OutletProcessor> NewOutletProcessor(db::Database& database,
                                                    const repository::OutletRepository& outlets) {
  return std::make_unique<OutletProcessorImpl>(database, outlets);
}

}  // namespace korvel::processor
