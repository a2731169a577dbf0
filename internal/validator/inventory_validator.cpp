#include "internal/validator/inventory_validator.h"
#include "internal/util/strings.h"

#include <string>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"

namespace korvel::validator {

namespace {

constexpr size_t kMaxReasonBytes = 255;

std::unexpected<Error> Reject(std::string message, const char* code) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = code;
  return std::unexpected<Error>(std::move(err));
}

}  // namespace

Status InventoryValidatorImpl::ValidateCreateInventoryRequest(
    const contract::CreateInventoryRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (req->outlet_id.IsNil()) return Reject("outlet_id is required", constants::kCodeMissingInput);
  if (req->product_id.IsNil()) {
    return Reject("product_id is required", constants::kCodeMissingInput);
  }
  if (req->quantity < 0) return Reject("quantity must be non-negative", constants::kCodeBadFormat);
  if (req->reorder_level < 0) {
    return Reject("reorder_level must be non-negative", constants::kCodeBadFormat);
  }
  return {};
}

Status InventoryValidatorImpl::ValidateUpdateInventoryRequest(
    const contract::UpdateInventoryRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (!req->quantity && !req->reorder_level) {
    return Reject("at least one field must be provided for update", constants::kCodeMissingInput);
  }
  if (req->quantity && *req->quantity < 0) {
    return Reject("quantity must be non-negative", constants::kCodeBadFormat);
  }
  if (req->reorder_level && *req->reorder_level < 0) {
    return Reject("reorder_level must be non-negative", constants::kCodeBadFormat);
  }
  return {};
}

Status InventoryValidatorImpl::ValidateAdjustInventoryRequest(
    const contract::AdjustInventoryRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (req->product_id.IsNil()) {
    return Reject("product_id is required", constants::kCodeMissingInput);
  }
  if (req->outlet_id.IsNil()) return Reject("outlet_id is required", constants::kCodeMissingInput);
  if (req->delta == 0) return Reject("delta cannot be zero", constants::kCodeBadFormat);
  if (util::IsBlank(req->reason)) {
    return Reject("reason is required", constants::kCodeMissingInput);
  }
  if (req->reason.size() > kMaxReasonBytes) {
    return Reject("reason must be between 1 and 255 characters", constants::kCodeBadFormat);
  }
  return {};
}

Status InventoryValidatorImpl::ValidateListInventoryRequest(
    const contract::ListInventoryRequest* req) const {
  if (req == nullptr) return Reject("request is required", constants::kCodeMissingInput);
  if (req->page < 1) return Reject("page must be at least 1", constants::kCodeBadFormat);
  if (req->limit < 1 || req->limit > 100) {
    return Reject("limit must be between 1 and 100", constants::kCodeBadFormat);
  }
  return {};
}

Status InventoryValidatorImpl::ValidateListInventoryMovementsRequest(
    const contract::ListInventoryMovementsRequest* req) const {
  if (req == nullptr) return Reject("request is required", constants::kCodeMissingInput);
  if (req->page < 1) return Reject("page must be at least 1", constants::kCodeOutOfRange);
  if (req->limit < 1 || req->limit > 100) {
    return Reject("limit must be between 1 and 100", constants::kCodeOutOfRange);
  }
  if (req->movement_type && !constants::IsValidMovementType(*req->movement_type)) {
    return Reject(
        "movement_type must be one of sale, void, refund, return, damage, expiry, "
        "purchase, adjustment, transfer_in, transfer_out",
        constants::kCodeOutOfRange);
  }
  if (req->reference_type && !constants::IsValidReferenceType(*req->reference_type)) {
    return Reject("reference_type must be one of payment, refund", constants::kCodeOutOfRange);
  }
  return {};
}

}  // namespace korvel::validator
