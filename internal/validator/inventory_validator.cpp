/*
 * Checks the requests that create, update, adjust and list inventory, and those that list its
 * movements, with tests that stop at the first failure. Each check tests the pointer before
 * reading through it and leaves the request unchanged. The rule sets declared here are not
 * consulted by the checks, so a bound such as the 255 bytes of a reason has to be kept the same in
 * the rule text, the constant and the message.
 */
#include "internal/validator/inventory_validator.h"

#include <string>

#include "internal/util/strings.h"
#include "internal/validator/inventory_validator.h"
#include "internal/validator/refusal.h"

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"

namespace korvel::validator {

namespace {

// Compared with the untrimmed reason, so surrounding white space counts as well; 255 bytes pass
// and 256 are refused.
constexpr size_t kMaxReasonBytes = 255;

}  // namespace

const RecordRules& CreateInventoryRules() {
  using R = contract::CreateInventoryRequest;
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const RecordRules kRules =
      RulesFor<R>("CreateInventoryRequest", {{&R::outlet_id, "required"},
                                             {&R::product_id, "required"},
                                             {&R::quantity, "min=0"},
                                             {&R::reorder_level, "min=0"}});
  return kRules;
}

const RecordRules& UpdateInventoryRules() {
  using R = contract::UpdateInventoryRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateInventoryRequest",
                  {{&R::quantity, "omitempty,min=0"}, {&R::reorder_level, "omitempty,min=0"}});
  return kRules;
}

const RecordRules& AdjustInventoryRules() {
  using R = contract::AdjustInventoryRequest;
  static const RecordRules kRules =
      RulesFor<R>("AdjustInventoryRequest", {{&R::product_id, "required"},
                                             {&R::outlet_id, "required"},
                                             {&R::delta, "required"},
                                             {&R::reason, "required,max=255"}});
  return kRules;
}

class InventoryValidatorImpl final : public InventoryValidator {
 public:
  Status ValidateCreateInventoryRequest(
      const contract::CreateInventoryRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    // A default-constructed Uuid is all zeros, so an id that was never set is caught here as
    // missing input.
    if (req->outlet_id.IsNil())
      return Refuse("outlet_id is required", constants::kCodeMissingInput);
    if (req->product_id.IsNil()) {
      return Refuse("product_id is required", constants::kCodeMissingInput);
    }
    if (req->quantity < 0)
      return Refuse("quantity must be non-negative", constants::kCodeBadFormat);
    if (req->reorder_level < 0) {
      return Refuse("reorder_level must be non-negative", constants::kCodeBadFormat);
    }
    return {};
  }

  Status ValidateUpdateInventoryRequest(
      const contract::UpdateInventoryRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    // Tests whether a value is present, not what it is, so a quantity of 0 counts as a field to
    // update.
    if (!req->quantity && !req->reorder_level) {
      return Refuse("at least one field must be provided for update", constants::kCodeMissingInput);
    }
    if (req->quantity && *req->quantity < 0) {
      return Refuse("quantity must be non-negative", constants::kCodeBadFormat);
    }
    if (req->reorder_level && *req->reorder_level < 0) {
      return Refuse("reorder_level must be non-negative", constants::kCodeBadFormat);
    }
    return {};
  }

  Status ValidateAdjustInventoryRequest(
      const contract::AdjustInventoryRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (req->product_id.IsNil()) {
      return Refuse("product_id is required", constants::kCodeMissingInput);
    }
    if (req->outlet_id.IsNil())
      return Refuse("outlet_id is required", constants::kCodeMissingInput);
    // Either sign passes: a delta of 5 or -5 is accepted, and only 0, which would change nothing,
    // is refused.
    if (req->delta == 0) return Refuse("delta cannot be zero", constants::kCodeBadFormat);
    // Needed besides the length test, which has no lower bound: a reason of three spaces would
    // pass that one, and here it is reported as missing input.
    if (util::IsBlank(req->reason)) {
      return Refuse("reason is required", constants::kCodeMissingInput);
    }
    if (req->reason.size() > kMaxReasonBytes) {
      return Refuse("reason must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
    return {};
  }

  Status ValidateListInventoryRequest(const contract::ListInventoryRequest* req) const override {
    if (req == nullptr) return Refuse("request is required", constants::kCodeMissingInput);
    if (req->page < 1) return Refuse("page must be at least 1", constants::kCodeBadFormat);
    // Out-of-range paging is refused, not adjusted: limits 1 and 100 pass, while 0, which
    // NormalizePaging would turn into 10, is an error.
    if (req->limit < 1 || req->limit > 100) {
      return Refuse("limit must be between 1 and 100", constants::kCodeBadFormat);
    }
    return {};
  }

  Status ValidateListInventoryMovementsRequest(
      const contract::ListInventoryMovementsRequest* req) const override {
    if (req == nullptr) return Refuse("request is required", constants::kCodeMissingInput);
    // Paging failures carry kCodeOutOfRange here but kCodeBadFormat in
    // ValidateListInventoryRequest, with the same texts, so only the code tells the two apart.
    if (req->page < 1) return Refuse("page must be at least 1", constants::kCodeOutOfRange);
    if (req->limit < 1 || req->limit > 100) {
      return Refuse("limit must be between 1 and 100", constants::kCodeOutOfRange);
    }
    // An absent filter passes. The message spells out the accepted names by hand, so it has to be
    // changed whenever IsValidMovementType accepts a different set.
    if (req->filters.movement_type &&
        !constants::IsValidMovementType(*req->filters.movement_type)) {
      return Refuse(
          "movement_type must be one of sale, void, refund, return, damage, expiry, "
          "purchase, adjustment, transfer_in, transfer_out",
          constants::kCodeOutOfRange);
    }
    if (req->filters.reference_type &&
        !constants::IsValidReferenceType(*req->filters.reference_type)) {
      return Refuse("reference_type must be one of payment, refund", constants::kCodeOutOfRange);
    }
    return {};
  }
};

std::unique_ptr<InventoryValidator> NewInventoryValidator() {
  return std::make_unique<InventoryValidatorImpl>();
}

}  // namespace korvel::validator
