/*
 * Checks product create, update and list requests with hand-written tests that stop at the first
 * failure, so the order of the tests decides which reason the client sees. Create and update share
 * CheckCommonFields for amounts and text sizes; create adds the category, the variants and the
 * initial stock, while update asks for at least one field. The rule sets built here are not
 * consulted by these tests, so a bound changed in one place has to be changed in the other, along
 * with the message that quotes it.
 */
#include <string>

#include "internal/constants/http_errors.h"
#include "internal/util/money.h"
#include "internal/util/strings.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// Compared with std::string::size(), which counts bytes: a name of 128 two-byte characters takes
// 256 bytes and is over the limit.
constexpr size_t kMaxNameBytes = 255;

// An absent value passes, and so does one of exactly max bytes. The message is passed apart from
// max, so the two have to be changed together.
Status CheckMaxBytes(const std::optional<std::string>& value, size_t max, const char* message) {
  if (value && value->size() > max) return Refuse(message, constants::kCodeBadFormat);
  return {};
}

// The checks create and update share, each for a given field.
Status CheckCommonFields(const std::optional<double>& price, const std::optional<double>& cost,
                         const std::optional<std::string>& sku,
                         const std::optional<std::string>& description,
                         const std::optional<std::string>& image_url,
                         const std::optional<std::string>& printer_type) {
  // The sign is tested before the size, so a negative amount gets its own message. Zero and an
  // absent value pass both tests.
  if (price && *price < 0) return Refuse("price must be non-negative", constants::kCodeBadFormat);
  if (price && !util::FitsMoneyColumn(*price)) {
    return Refuse("price cannot exceed 99999999.99", constants::kCodeBadFormat);
  }
  if (cost && *cost < 0) return Refuse("cost must be non-negative", constants::kCodeBadFormat);
  if (cost && !util::FitsMoneyColumn(*cost)) {
    return Refuse("cost cannot exceed 99999999.99", constants::kCodeBadFormat);
  }
  // The texts are tested one after another, so a request with a 101-byte sku and a 1001-byte
  // description is answered for the sku alone.
  if (auto s = CheckMaxBytes(sku, 100, "sku cannot exceed 100 characters"); !s) return s;
  if (auto s = CheckMaxBytes(description, 1000, "description cannot exceed 1000 characters"); !s) {
    return s;
  }
  if (auto s = CheckMaxBytes(image_url, 500, "image_url cannot exceed 500 characters"); !s) {
    return s;
  }
  return CheckMaxBytes(printer_type, 50, "printer_type cannot exceed 50 characters");
}

// Zero passes, and so does an absent value.
Status CheckNonNegative(const std::optional<int64_t>& value, const char* message) {
  if (value && *value < 0) return Refuse(message, constants::kCodeBadFormat);
  return {};
}

// Bounds of an amount that may be left out: omitempty skips an absent value, while a given one
// must lie between the two bounds, both included.
constexpr const char* kMoney = "omitempty,min=0,max=99999999.99";

}  // namespace

const RecordRules& CreateProductRules() {
  using R = contract::CreateProductRequest;
  // price is declared without required, because the rule checker counts any zero number as
  // missing, while a price of 0 passes CheckCommonFields.
  static const RecordRules kRules =
      RulesFor<R>("CreateProductRequest", {{&R::category_id, "required"},
                                           {&R::sku, "omitempty,max=100"},
                                           {&R::name, "required,max=255"},
                                           {&R::description, "omitempty,max=1000"},
                                           {&R::price, "min=0,max=99999999.99"},
                                           {&R::cost, kMoney},
                                           {&R::image_url, "omitempty,max=500"},
                                           {&R::printer_type, "omitempty,max=50"},
                                           {&R::initial_stock, "omitempty,min=0"},
                                           {&R::reorder_level, "omitempty,min=0"}});
  return kRules;
}

const RecordRules& UpdateProductRules() {
  using R = contract::UpdateProductRequest;
  // The demand for at least one field concerns the request as a whole, so it has no counterpart
  // among these per-field rules.
  static const RecordRules kRules =
      RulesFor<R>("UpdateProductRequest", {{&R::sku, "omitempty,max=100"},
                                           {&R::name, "omitempty,min=1,max=255"},
                                           {&R::description, "omitempty,max=1000"},
                                           {&R::price, kMoney},
                                           {&R::cost, kMoney},
                                           {&R::image_url, "omitempty,max=500"},
                                           {&R::printer_type, "omitempty,max=50"},
                                           {&R::reorder_level, "omitempty,min=0"}});
  return kRules;
}

// Holds no state, so calls do not affect each other. Each method tests the pointer before anything
// else, since all later tests read through it.
class ProductValidatorImpl final : public ProductValidator {
 public:
  Status ValidateCreateProductRequest(const contract::CreateProductRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (req->category_id.IsNil()) {
      return Refuse("category_id is required", constants::kCodeMissingInput);
    }
    // A blank name is reported as missing input, whereas a name that is too long is reported as
    // badly formed.
    if (util::IsBlank(req->name)) return Refuse("name is required", constants::kCodeMissingInput);
    // The blank name is already refused, so only the upper end of the range in the message is left
    // to test.
    if (req->name.size() > kMaxNameBytes) {
      return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
    if (auto s = CheckCommonFields(req->price, req->cost, req->sku, req->description,
                                   req->image_url, req->printer_type);
        !s) {
      return s;
    }
    // Of each variant only the two amounts are checked. The first bad one ends the loop, and its
    // message does not say which entry it was.
    if (req->variants) {
      for (const auto& variant : *req->variants) {
        if (auto s = CheckVariantAmounts(variant.price_modifier, variant.cost); !s) return s;
      }
    }
    if (auto s = CheckNonNegative(req->initial_stock, "initial_stock must be non-negative"); !s) {
      return s;
    }
    // This is the last test, so its result is the result of the whole check.
    return CheckNonNegative(req->reorder_level, "reorder_level must be non-negative");
  }

  Status ValidateUpdateProductRequest(const contract::UpdateProductRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (!req->HasAnyField()) {
      return Refuse("at least one field must be provided for update", constants::kCodeMissingInput);
    }
    // An absent name passes. A given but blank one gets the bad-format code here, where create
    // reports missing input.
    if (req->name) {
      if (util::IsBlank(*req->name)) {
        return Refuse("name cannot be empty", constants::kCodeBadFormat);
      }
      if (req->name->size() > kMaxNameBytes) {
        return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
      }
    }
    if (auto s = CheckCommonFields(req->price, req->cost, req->sku, req->description,
                                   req->image_url, req->printer_type);
        !s) {
      return s;
    }
    // Unlike create, update has no test of an initial stock.
    return CheckNonNegative(req->reorder_level, "reorder_level must be non-negative");
  }

  Status ValidateListProductsRequest(const contract::ListProductsRequest* req) const override {
    if (req == nullptr) return Refuse("request is required", constants::kCodeMissingInput);
    if (req->page < 1) return Refuse("page must be at least 1", constants::kCodeBadFormat);
    if (req->limit < 1 || req->limit > 100) {
      return Refuse("limit must be between 1 and 100", constants::kCodeBadFormat);
    }
    // Each price bound may be given alone. The messages say min_price and max_price where the
    // members are price_min and price_max.
    if (req->price_min && *req->price_min < 0) {
      return Refuse("min_price must be non-negative", constants::kCodeBadFormat);
    }
    if (req->price_max && *req->price_max < 0) {
      return Refuse("max_price must be non-negative", constants::kCodeBadFormat);
    }
    // The bounds are compared only when both are given. Equal bounds pass, so 5 to 5 is accepted
    // and 6 to 5 is refused.
    if (req->price_min && req->price_max && *req->price_min > *req->price_max) {
      return Refuse("min_price cannot be greater than max_price", constants::kCodeBadFormat);
    }
    return {};
  }
};

std::unique_ptr<ProductValidator> NewProductValidator() {
  return std::make_unique<ProductValidatorImpl>();
}

}  // namespace korvel::validator
