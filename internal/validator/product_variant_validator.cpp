/*
 * Checks the create and update requests of product variants, stopping at the first failure. Both
 * methods test the request and its name first and end in CheckVariantAmounts, which also serves
 * the variants inside a product create body. The declared rule sets repeat the bounds as text and
 * take no part in these tests, so both have to be kept in step.
 */
#include <string>

#include "internal/constants/http_errors.h"
#include "internal/util/money.h"
#include "internal/util/strings.h"
#include "internal/validator/product_variant_validator.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

Status CheckVariantAmounts(const std::optional<double>& price_modifier,
                           const std::optional<double>& cost) {
  // No test of the sign comes first, so a modifier of -2.50 is accepted; an absent amount passes.
  if (price_modifier && !util::FitsMoneyColumn(*price_modifier)) {
    return Refuse("price_modifier must be between -99999999.99 and 99999999.99",
                  constants::kCodeBadFormat);
  }
  if (cost && !util::FitsMoneyColumn(*cost)) {
    return Refuse("cost must be between -99999999.99 and 99999999.99", constants::kCodeBadFormat);
  }
  return {};
}

namespace {

// Without omitempty a plain zero is measured as well, and it passes because 0 lies between the
// bounds.
constexpr const char* kAmount = "min=-99999999.99,max=99999999.99";
constexpr const char* kGivenAmount = "omitempty,min=-99999999.99,max=99999999.99";

}  // namespace

const RecordRules& CreateProductVariantRules() {
  using R = contract::CreateProductVariantRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CreateProductVariantRequest", {{&R::price_modifier, kAmount}, {&R::cost, kAmount}});
  return kRules;
}

const RecordRules& UpdateProductVariantRules() {
  using R = contract::UpdateProductVariantRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateProductVariantRequest", {{&R::name, "omitempty,min=1,max=255"},
                                                  {&R::price_modifier, kGivenAmount},
                                                  {&R::cost, kGivenAmount}});
  return kRules;
}

// Keeps nothing between calls. The amounts come last in both methods, so a bad name is reported
// ahead of a bad cost.
class ProductVariantValidatorImpl final : public ProductVariantValidator {
 public:
  Status ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    // A nil id counts as not given, as the member itself is not an optional.
    if (req->product_id.IsNil()) {
      return Refuse("product_id is required", constants::kCodeMissingInput);
    }
    if (util::IsBlank(req->name)) return Refuse("name is required", constants::kCodeMissingInput);
    if (req->name.size() > 255) {
      return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
    return CheckVariantAmounts(req->price_modifier, req->cost);
  }

  Status ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    // An update that carries no field at all is refused as missing input before any field is read.
    if (!req->HasAnyField()) {
      return Refuse("at least one field must be provided for update", constants::kCodeMissingInput);
    }
    if (req->name) {
      if (util::IsBlank(*req->name)) {
        return Refuse("name cannot be empty", constants::kCodeBadFormat);
      }
      // A name of exactly 255 bytes passes. The same limit stands in the create check and in the
      // update rules.
      if (req->name->size() > 255) {
        return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
      }
    }
    return CheckVariantAmounts(req->price_modifier, req->cost);
  }
};

std::unique_ptr<ProductVariantValidator> NewProductVariantValidator() {
  return std::make_unique<ProductVariantValidatorImpl>();
}

}  // namespace korvel::validator
