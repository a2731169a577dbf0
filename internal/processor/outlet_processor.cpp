#include "internal/processor/outlet_processor.h"

#include <utility>

#include "internal/mappers/outlet_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {
constexpr const char* kNoOrganizationInContext = "organization ID not found in context";
}

Result<entities::Outlet> OutletProcessorImpl::LoadOwned(const util::Uuid& organization_id,
                                                        const util::Uuid& outlet_id) const {
  auto outlet = outlets_.GetByID(outlet_id);
  if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
  // Outlet ids are random, so naming the refusal tells a caller nothing it could use.
  if (outlet->organization_id != organization_id) {
    return Fail("outlet does not belong to the organization");
  }
  return outlet;
}

Result<OutletList> OutletProcessorImpl::ListOutletsByOrganization(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& organization_id, int64_t page,
    int64_t limit) const {
  const int64_t offset = binding::Paging{page, limit}.Offset();
  auto found = outlets_.GetByOrganizationIDWithPagination(organization_id, limit, offset);
  if (!found) return Fail(Wrap("failed to get outlets", found.error()));
  OutletList out;
  out.total = found->total;
  out.outlets.reserve(found->outlets.size());
  for (const auto& outlet : found->outlets)
    out.outlets.push_back(mappers::ToOutletResponse(outlet));
  return out;
}

Result<models::OutletResponse> OutletProcessorImpl::GetOutletByID(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& organization_id,
    const util::Uuid& outlet_id) const {
  auto outlet = LoadOwned(organization_id, outlet_id);
  if (!outlet) return Fail(outlet.error());
  return mappers::ToOutletResponse(*outlet);
}

Result<models::OutletResponse> OutletProcessorImpl::UpdateOutlet(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& outlet_id,
    const models::UpdateOutletRequest& req) const {
  auto outlet = LoadOwned(req.organization_id, outlet_id);
  if (!outlet) return Fail(outlet.error());
  if (req.name) outlet->name = *req.name;
  if (req.address) outlet->address = *req.address;
  if (req.tax_rate) outlet->tax_rate = *req.tax_rate;
  if (req.is_active) outlet->is_active = *req.is_active;
  // phone_number has no column; currency and timezone are not changed here.
  auto saved = outlets_.Update(std::move(*outlet));
  if (!saved) return Fail(Wrap("failed to update outlet", saved.error()));
  return mappers::ToOutletResponse(*saved);
}

Result<models::OutletResponse> OutletProcessorImpl::CreateOutlet(
    const appcontext::ContextInfo& ctx, const models::CreateOutletRequest& req) const {
  if (ctx.OrganizationID.IsNil()) return Fail(kNoOrganizationInContext);
  entities::Outlet outlet;
  outlet.organization_id = ctx.OrganizationID;
  outlet.name = req.name;
  outlet.address = req.address;
  outlet.currency = req.currency;
  outlet.tax_rate = req.tax_rate;
  outlet.is_active = true;
  auto created = outlets_.Create(std::move(outlet));
  if (!created) return Fail(Wrap("failed to create outlet", created.error()));
  return mappers::ToOutletResponse(*created);
}

Status OutletProcessorImpl::DeleteOutlet(const appcontext::ContextInfo& ctx,
                                         const util::Uuid& outlet_id) const {
  if (ctx.OrganizationID.IsNil()) return Fail(kNoOrganizationInContext);
  auto outlet = LoadOwned(ctx.OrganizationID, outlet_id);
  if (!outlet) return Fail(outlet.error());
  auto deleted = outlets_.Delete(outlet_id);
  if (!deleted) return Fail(Wrap("failed to delete outlet", deleted.error()));
  return {};
}

}  // namespace korvel::processor
