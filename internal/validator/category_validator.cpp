#include "internal/validator/category_validator.h"
#include "internal/util/strings.h"

#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"

namespace korvel::validator {

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxDescriptionBytes = 1000;

std::unexpected<Error> Reject(std::string message, const char* code) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = code;
  return std::unexpected<Error>(std::move(err));
}

Status CheckDescription(const std::optional<std::string>& description) {
  if (description && description->size() > kMaxDescriptionBytes) {
    return Reject("description cannot exceed 1000 characters", constants::kCodeBadFormat);
  }
  return {};
}

// A blank business type passes; anything else must be one of the known values exactly.
Status CheckBusinessType(const std::optional<std::string>& business_type) {
  if (!business_type || util::IsBlank(*business_type)) return {};
  if (!constants::IsValidBusinessType(*business_type)) {
    return Reject("invalid business_type", constants::kCodeBadFormat);
  }
  return {};
}

}  // namespace

Status CategoryValidatorImpl::ValidateCreateCategoryRequest(
    const contract::CreateCategoryRequest* req) const {
  if (req == nullptr) return Reject("request body is required", constants::kCodeMissingInput);
  if (util::IsBlank(req->name)) return Reject("name is required", constants::kCodeMissingInput);
  if (req->name.size() > kMaxNameBytes) {
    return Reject("name must be between 1 and 255 characters", constants::kCodeBadFormat);
  }
  if (auto s = CheckDescription(req->description); !s) return s;
  return CheckBusinessType(req->business_type);
}

Status CategoryValidatorImpl::ValidateUpdateCategoryRequest(
    const contract::UpdateCategoryRequest* req) const {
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
  if (auto s = CheckDescription(req->description); !s) return s;
  return CheckBusinessType(req->business_type);
}

Status CategoryValidatorImpl::ValidateListCategoriesRequest(
    const contract::ListCategoriesRequest* req) const {
  if (req == nullptr) return Reject("request is required", constants::kCodeMissingInput);
  if (req->page < 1) return Reject("page must be at least 1", constants::kCodeBadFormat);
  if (req->limit < 1 || req->limit > 100) {
    return Reject("limit must be between 1 and 100", constants::kCodeBadFormat);
  }
  if (!req->business_type.empty() && !constants::IsValidBusinessType(req->business_type)) {
    return Reject("invalid business_type", constants::kCodeBadFormat);
  }
  return {};
}

}  // namespace korvel::validator
