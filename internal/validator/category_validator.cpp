/*
 * Checks the category create, update and list requests with hand-written tests that stop at the
 * first failure and give back a refusal with its reason and error code. Requests come in as const
 * pointers, so nothing is trimmed or rewritten. The rule sets built here are not consulted by
 * these checks, so a bound has to be changed in both places.
 */
#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/util/strings.h"
#include "internal/validator/category_validator.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// Bytes, not characters: 255 one-byte letters fit, while 128 two-byte letters make 256 bytes and
// are refused. The same bound stands in the rule texts and in the messages below.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxDescriptionBytes = 1000;

// An absent or empty description passes; exactly 1000 bytes still pass and 1001 are refused.
Status CheckDescription(const std::optional<std::string>& description) {
  if (description && description->size() > kMaxDescriptionBytes) {
    return Refuse("description cannot exceed 1000 characters", constants::kCodeBadFormat);
  }
  return {};
}

// A blank business type passes; anything else must be one of the known values exactly.
Status CheckBusinessType(const std::optional<std::string>& business_type) {
  if (!business_type || util::IsBlank(*business_type)) return {};
  if (!constants::IsValidBusinessType(*business_type)) {
    return Refuse("invalid business_type", constants::kCodeBadFormat);
  }
  return {};
}

}  // namespace

const RecordRules& CreateCategoryRules() {
  using R = contract::CreateCategoryRequest;
  // A function-local static is built once, on the first call, and lives until the program ends, so
  // callers may keep the reference.
  static const RecordRules kRules =
      RulesFor<R>("CreateCategoryRequest",
                  {{&R::name, "required,max=255"}, {&R::description, "omitempty,max=1000"}});
  return kRules;
}

const RecordRules& UpdateCategoryRules() {
  using R = contract::UpdateCategoryRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateCategoryRequest",
                  {{&R::name, "omitempty,min=1,max=255"}, {&R::description, "omitempty,max=1000"}});
  return kRules;
}

class CategoryValidatorImpl final : public CategoryValidator {
 public:
  Status ValidateCreateCategoryRequest(const contract::CreateCategoryRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (util::IsBlank(req->name)) return Refuse("name is required", constants::kCodeMissingInput);
    if (req->name.size() > kMaxNameBytes) {
      return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
    if (auto s = CheckDescription(req->description); !s) return s;
    return CheckBusinessType(req->business_type);
  }

  Status ValidateUpdateCategoryRequest(const contract::UpdateCategoryRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (!req->HasAnyField()) {
      return Refuse("at least one field must be provided for update", constants::kCodeMissingInput);
    }
    // An absent name is skipped, but one that is present must hold more than white space, so an
    // update cannot blank a name.
    if (req->name) {
      if (util::IsBlank(*req->name)) {
        return Refuse("name cannot be empty", constants::kCodeBadFormat);
      }
      if (req->name->size() > kMaxNameBytes) {
        return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
      }
    }
    if (auto s = CheckDescription(req->description); !s) return s;
    return CheckBusinessType(req->business_type);
  }

  Status ValidateListCategoriesRequest(const contract::ListCategoriesRequest* req) const override {
    if (req == nullptr) return Refuse("request is required", constants::kCodeMissingInput);
    if (req->page < 1) return Refuse("page must be at least 1", constants::kCodeBadFormat);
    if (req->limit < 1 || req->limit > 100) {
      return Refuse("limit must be between 1 and 100", constants::kCodeBadFormat);
    }
    // A present value goes straight to the vocabulary check here, without the exemption
    // CheckBusinessType grants to blank text.
    if (req->business_type && !constants::IsValidBusinessType(*req->business_type)) {
      return Refuse("invalid business_type", constants::kCodeBadFormat);
    }
    return {};
  }
};

std::unique_ptr<CategoryValidator> NewCategoryValidator() {
  return std::make_unique<CategoryValidatorImpl>();
}

}  // namespace korvel::validator
