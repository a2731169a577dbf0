/*
 * Turns outlet requests into processor calls and the results into response envelopes. Each
 * operation runs the same path: call the processor, return an error envelope at once if the result
 * holds no value, otherwise wrap the value for the client. Listing adds a step at each end,
 * normalizing the paging before the call and filling in the page totals after it. The class is
 * reached through the factory at the end of the file, and its only state is a borrowed processor.
 */
#include "internal/service/outlet_service.h"

#include <algorithm>

#include "internal/constants/http_errors.h"
#include "internal/service/outlet_service.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "outlet_service";

// Only err.message reaches the client. The code and entity are fixed, so two different processor
// failures can be told apart only by their text.
contract::Response ServiceError(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

class OutletServiceImpl final : public OutletService {
 public:
  explicit OutletServiceImpl(const processor::OutletProcessor& processor) : processor_(processor) {}

  contract::Response ListOutlets(const appcontext::ContextInfo& ctx,
                                 const contract::ListOutletsRequest& req) const override {
    // Normalize before the query, because the same two values drive the processor call, the page
    // count and the figures echoed in the reply.
    binding::Paging paging = binding::NormalizePaging(req.page, req.limit);
    auto found =
        processor_.ListOutletsByOrganization(ctx, req.organization_id, paging.page, paging.limit);
    if (!found) return ServiceError(found.error());

    contract::ListOutletsResponse reply;
    reply.outlets.reserve(found->outlets.size());
    // Each record goes through OutletResponse::Shown, as in the single-outlet operations, so an
    // outlet has the same form in a list as on its own.
    for (const auto& outlet : found->outlets) {
      reply.outlets.push_back(contract::OutletResponse::Shown(outlet));
    }
    // The total comes from the processor and not from the size of this page. With a total of 0 the
    // reply still carries total_pages 1, because of the max below.
    reply.total_count = found->total;
    // Echoes the normalized page and limit, which may differ from what the client sent.
    reply.page = paging.page;
    reply.limit = paging.limit;
    // An empty list still reports one page.
    reply.total_pages = std::max<int64_t>(binding::TotalPages(found->total, paging.limit), 1);
    return contract::BuildSuccessResponse(reply);
  }

  contract::Response GetOutletByID(const appcontext::ContextInfo& ctx,
                                   const util::Uuid& organization_id,
                                   const util::Uuid& outlet_id) const override {
    auto outlet = processor_.GetOutletByID(ctx, organization_id, outlet_id);
    if (!outlet) return ServiceError(outlet.error());
    return contract::BuildSuccessResponse(contract::OutletResponse::Shown(*outlet));
  }

  contract::Response UpdateOutlet(const appcontext::ContextInfo& ctx, const util::Uuid& outlet_id,
                                  const contract::UpdateOutletRequest& req) const override {
    auto outlet = processor_.UpdateOutlet(ctx, outlet_id, req);
    if (!outlet) return ServiceError(outlet.error());
    return contract::BuildSuccessResponse(contract::OutletResponse::Shown(*outlet));
  }

  contract::Response CreateOutlet(const appcontext::ContextInfo& ctx,
                                  const contract::CreateOutletRequest& req) const override {
    auto outlet = processor_.CreateOutlet(ctx, req);
    if (!outlet) return ServiceError(outlet.error());
    return contract::BuildSuccessResponse(contract::OutletResponse::Shown(*outlet));
  }

  contract::Response DeleteOutlet(const appcontext::ContextInfo& ctx,
                                  const util::Uuid& outlet_id) const override {
    // The result is checked only for failure; success is reported with a fixed message instead of
    // an outlet.
    auto deleted = processor_.DeleteOutlet(ctx, outlet_id);
    if (!deleted) return ServiceError(deleted.error());
    contract::Json data = contract::Json::object();
    data["message"] = "Outlet deleted successfully";
    return contract::BuildSuccessResponse(std::move(data));
  }

 private:
  const processor::OutletProcessor& processor_;
};

// The caller owns the returned service, which keeps a reference to the processor, so the processor
// has to live longer.
std::unique_ptr<OutletService> NewOutletService(const processor::OutletProcessor& processor) {
  return std::make_unique<OutletServiceImpl>(processor);
}

}  // namespace korvel::service
