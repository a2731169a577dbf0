#include "internal/validator/product_validator.h"
#include "internal/util/strings.h"

#include <string>

#include "internal/constants/http_errors.h"

namespace korvel::validator {

namespace {

constexpr size_t kMaxNameBytes = 255;

std::unexpected<Error> Reject(std::string message, const char* code) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = code;
  return std::unexpected<Error>(std::move(err));
}

Status CheckMaxBytes(const std::optional<std::string>& value, size_t max, const char* message) {
  if (value && value->size() > max) return Reject(message, constants::kCodeBadFormat);
  return {};
}

// The checks create and update share, each for a given field.
Status CheckCommonFields(const std::optional<double>& price, const std::optional<double>& cost,
                         const std::optional<std::string>& sku,
                         const std::optional<std::string>& description,
                         const std::optional<std::string>& image_url,
                         const std::optional<std::string>& printer_type) {
  if (price && *price < 0) return Reject("price must be non-negative", constants::kCodeBadFormat);
  if (cost && *cost < 0) return Reject("cost must be non-negative", constants::kCodeBadFormat);
  if (auto s = CheckMaxBytes(sku, 100, "sku cannot exceed 100 characters"); !s) return s;
  if (auto s = CheckMaxBytes(description, 1000, "description cannot exceed 1000 characters"); !s) {
    return s;
  }
  if (auto s = CheckMaxBytes(image_url, 500, "image_url cannot exceed 500 characters"); !s) {
    return s;
  }
  return CheckMaxBytes(printer_type, 50, "printer_type cannot exceed 50 characters");
}

Status CheckNonNegative(const std::optional<int64_t>& value, const char* message) {
  if (value && *value < 0) return Reject(message, constants::kCodeBadFormat);
  return {};
}

}  // namespace

Status ProductValidatorImpl::ValidateCreateProductRequest(
    const contract::CreateProductRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (req->category_id.IsNil()) {
    return Reject("category_id is required", constants::kCodeMissingInput);
  }
  if (util::IsBlank(req->name)) return Reject("name is required", constants::kCodeMissingInput);
  if (req->name.size() > kMaxNameBytes) {
    return Reject("name must be between 1 and 255 characters", constants::kCodeBadFormat);
  }
  if (auto s = CheckCommonFields(req->price, req->cost, req->sku, req->description, req->image_url,
                                 req->printer_type);
      !s) {
    return s;
  }
  if (auto s = CheckNonNegative(req->initial_stock, "initial_stock must be non-negative"); !s) {
    return s;
  }
  return CheckNonNegative(req->reorder_level, "reorder_level must be non-negative");
}

Status ProductValidatorImpl::ValidateUpdateProductRequest(
    const contract::UpdateProductRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (!req->HasAnyField()) {
    return Reject("at least one field must be provided for update", constants::kCodeMissingInput);
  }
  if (req->name) {
    if (util::IsBlank(*req->name)) {
      return Reject("name cannot be empty", constants::kCodeBadFormat);
    }
    if (req->name->size() > kMaxNameBytes) {
      return Reject("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
  }
  if (auto s = CheckCommonFields(req->price, req->cost, req->sku, req->description, req->image_url,
                                 req->printer_type);
      !s) {
    return s;
  }
  return CheckNonNegative(req->reorder_level, "reorder_level must be non-negative");
}

Status ProductValidatorImpl::ValidateListProductsRequest(
    const contract::ListProductsRequest* req) const {
  if (req == nullptr) return Reject("request is required", constants::kCodeMissingInput);
  if (req->page < 1) return Reject("page must be at least 1", constants::kCodeBadFormat);
  if (req->limit < 1 || req->limit > 100) {
    return Reject("limit must be between 1 and 100", constants::kCodeBadFormat);
  }
  if (req->min_price && *req->min_price < 0) {
    return Reject("min_price must be non-negative", constants::kCodeBadFormat);
  }
  if (req->max_price && *req->max_price < 0) {
    return Reject("max_price must be non-negative", constants::kCodeBadFormat);
  }
  if (req->min_price && req->max_price && *req->min_price > *req->max_price) {
    return Reject("min_price cannot be greater than max_price", constants::kCodeBadFormat);
  }
  return {};
}

}  // namespace korvel::validator
