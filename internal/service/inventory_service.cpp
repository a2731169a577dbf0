/*
 * Turns inventory processor results into finished response envelopes. A call passes its arguments
 * to the processor together with the caller's organization id, and the outcome goes through a
 * small helper that builds either an error envelope or a success envelope. The two paged listings
 * differ: they first put the caller's organization into the filters and then add paging figures to
 * the reply. No state is kept between calls; the service holds just a reference to the processor.
 */
#include "internal/service/inventory_service.h"

#include "internal/service/inventory_service.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/util/fields.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

// Sits in the unnamed namespace, so another source file can have its own kEntity without a clash
// at link time.
constexpr const char* kEntity = "inventory_service";

// Takes over the message alone: the code and entity are fixed here, so the error's own code and
// kind do not show in the envelope.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

// Tests the result before dereferencing it, since a failed one holds no record to read.
contract::Response RecordReply(const Result<models::InventoryResponse>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(*result);
}

// The list counterpart of RecordReply. An empty vector is still a success and is answered as an
// empty list, not as an error.
contract::Response ListReply(const Result<std::vector<models::InventoryResponse>>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(*result);
}

}  // namespace

class InventoryServiceImpl final : public InventoryService {
 public:
  explicit InventoryServiceImpl(const processor::InventoryProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateInventory(const contract::CreateInventoryRequest& req,
                                     const util::Uuid& organization_id) const override {
    return RecordReply(processor_.CreateInventory(req, organization_id));
  }

  contract::Response ListInventory(const contract::ListInventoryRequest& req,
                                   const util::Uuid& organization_id) const override {
    // Works on a copy because the request is const and the organization has to be set below.
    models::InventoryListFilters filters = req.filters;
    // Replaces whatever organization the request's filters carry. Without this line the search
    // would run on the organization named by the request instead of the caller's.
    filters.organization_id = organization_id;
    auto page = processor_.ListInventory(filters, req.page, req.limit);
    if (!page) return Failure(page.error());
    contract::ListInventoryResponse out;
    // Moves just the records out of the page; total is a separate member and can still be read
    // afterwards.
    out.inventory = std::move(page->records);
    out.total_count = page->total;
    // Page and limit are echoed from the request, so they show what was asked for, even when fewer
    // records came back.
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(page->total, req.limit);
    return contract::BuildSuccessResponse(out);
  }

  contract::Response GetInventoryByID(const util::Uuid& id,
                                      const util::Uuid& organization_id) const override {
    return RecordReply(processor_.GetInventoryByID(id, organization_id));
  }

  contract::Response UpdateInventory(const util::Uuid& id,
                                     const contract::UpdateInventoryRequest& req,
                                     const util::Uuid& organization_id) const override {
    return RecordReply(processor_.UpdateInventory(id, req, organization_id));
  }

  contract::Response DeleteInventory(const util::Uuid& id,
                                     const util::Uuid& organization_id) const override {
    // Success brings no record to show, so the result is tested only for failure and a fixed
    // message is sent instead.
    if (auto deleted = processor_.DeleteInventory(id, organization_id); !deleted) {
      return Failure(deleted.error());
    }
    contract::Json data = contract::Json::object();
    data["message"] = "Inventory deleted successfully";
    return contract::BuildSuccessResponse(std::move(data));
  }

  contract::Response AdjustInventory(const contract::AdjustInventoryRequest& req,
                                     const util::Uuid& organization_id) const override {
    return RecordReply(processor_.AdjustInventory(req, organization_id));
  }

  contract::Response GetLowStockItems(const util::Uuid& outlet_id,
                                      const util::Uuid& organization_id) const override {
    return ListReply(processor_.GetLowStockItems(outlet_id, organization_id));
  }

  contract::Response GetZeroStockItems(const util::Uuid& outlet_id,
                                       const util::Uuid& organization_id) const override {
    return ListReply(processor_.GetZeroStockItems(outlet_id, organization_id));
  }

  contract::Response ListInventoryMovements(const contract::ListInventoryMovementsRequest& req,
                                            const util::Uuid& organization_id) const override {
    models::InventoryMovementListFilters filters = req.filters;
    // Same rule as in ListInventory: the caller's organization wins over the one in the filters,
    // and it must be set before the processor is called.
    filters.organization_id = organization_id;
    auto page = processor_.ListInventoryMovements(filters, req.page, req.limit);
    if (!page) return Failure(page.error());
    contract::ListInventoryMovementsResponse out;
    out.movements = std::move(page->movements);
    out.total_count = page->total;
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(page->total, req.limit);
    return contract::BuildSuccessResponse(out);
  }

 private:
  // Held by reference and not owned, so the processor must outlive this service.
  const processor::InventoryProcessor& processor_;
};

std::unique_ptr<InventoryService> NewInventoryService(
    const processor::InventoryProcessor& processor) {
  return std::make_unique<InventoryServiceImpl>(processor);
}

}  // namespace korvel::service
