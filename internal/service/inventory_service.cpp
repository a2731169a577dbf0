#include "internal/service/inventory_service.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/transformer/inventory_transformer.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "inventory_service";

contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

contract::Response RecordReply(const Result<models::InventoryResponse>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(transformer::InventoryResponseToContract(*result).ToJson());
}

contract::Response ListReply(const Result<std::vector<models::InventoryResponse>>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(
      contract::InventoryListToJson(transformer::InventoryResponsesToContract(*result)));
}

}  // namespace

contract::Response InventoryServiceImpl::CreateInventory(
    const contract::CreateInventoryRequest& req, const util::Uuid& organization_id) const {
  return RecordReply(processor_.CreateInventory(req, organization_id));
}

contract::Response InventoryServiceImpl::ListInventory(const contract::ListInventoryRequest& req,
                                                       const util::Uuid& organization_id) const {
  auto page = processor_.ListInventory(
      transformer::ListInventoryRequestToFilters(req, organization_id), req.page, req.limit);
  if (!page) return Failure(page.error());
  contract::ListInventoryResponse out;
  out.inventory = transformer::InventoryResponsesToContract(page->records);
  out.total_count = page->total;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = binding::TotalPages(page->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

contract::Response InventoryServiceImpl::GetInventoryByID(const util::Uuid& id,
                                                          const util::Uuid& organization_id) const {
  return RecordReply(processor_.GetInventoryByID(id, organization_id));
}

contract::Response InventoryServiceImpl::UpdateInventory(
    const util::Uuid& id, const contract::UpdateInventoryRequest& req,
    const util::Uuid& organization_id) const {
  return RecordReply(processor_.UpdateInventory(id, req, organization_id));
}

contract::Response InventoryServiceImpl::DeleteInventory(const util::Uuid& id,
                                                         const util::Uuid& organization_id) const {
  if (auto deleted = processor_.DeleteInventory(id, organization_id); !deleted) {
    return Failure(deleted.error());
  }
  contract::Json data = contract::Json::object();
  data["message"] = "Inventory deleted successfully";
  return contract::BuildSuccessResponse(std::move(data));
}

contract::Response InventoryServiceImpl::AdjustInventory(
    const contract::AdjustInventoryRequest& req, const util::Uuid& organization_id) const {
  return RecordReply(processor_.AdjustInventory(req.product_id, req.outlet_id,
                                                transformer::AdjustInventoryRequestToModel(req),
                                                organization_id));
}

contract::Response InventoryServiceImpl::GetLowStockItems(const util::Uuid& outlet_id,
                                                          const util::Uuid& organization_id) const {
  return ListReply(processor_.GetLowStockItems(outlet_id, organization_id));
}

contract::Response InventoryServiceImpl::GetZeroStockItems(
    const util::Uuid& outlet_id, const util::Uuid& organization_id) const {
  return ListReply(processor_.GetZeroStockItems(outlet_id, organization_id));
}

contract::Response InventoryServiceImpl::ListInventoryMovements(
    const contract::ListInventoryMovementsRequest& req, const util::Uuid& organization_id) const {
  auto page = processor_.ListInventoryMovements(
      transformer::ListInventoryMovementsRequestToFilters(req, organization_id), req.page,
      req.limit);
  if (!page) return Failure(page.error());
  contract::ListInventoryMovementsResponse out;
  out.movements = page->movements;
  out.total_count = page->total;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = binding::TotalPages(page->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

}  // namespace korvel::service
