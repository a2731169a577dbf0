#include "internal/validator/product_variant_validator.h"
#include "internal/util/strings.h"

#include <string>

#include "internal/constants/http_errors.h"

namespace korvel::validator {

namespace {

std::unexpected<Error> Reject(std::string message, const char* code) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = code;
  return std::unexpected<Error>(std::move(err));
}

}  // namespace

Status ProductVariantValidatorImpl::ValidateCreateProductVariantRequest(
    const contract::CreateProductVariantRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (req->product_id.IsNil()) {
    return Reject("product_id is required", constants::kCodeMissingInput);
  }
  if (util::IsBlank(req->name)) return Reject("name is required", constants::kCodeMissingInput);
  if (req->name.size() > 255) {
    return Reject("name must be between 1 and 255 characters", constants::kCodeBadFormat);
  }
  return {};
}

Status ProductVariantValidatorImpl::ValidateUpdateProductVariantRequest(
    const contract::UpdateProductVariantRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (!req->HasAnyField()) {
    return Reject("at least one field must be provided for update", constants::kCodeMissingInput);
  }
  if (req->name) {
    if (util::IsBlank(*req->name)) {
      return Reject("name cannot be empty", constants::kCodeBadFormat);
    }
    if (req->name->size() > 255) {
      return Reject("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
  }
  return {};
}

}  // namespace korvel::validator
