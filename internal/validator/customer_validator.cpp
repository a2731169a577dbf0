/*
 * Checks customer requests in two stages and normalises them on the way. A RuleChecker first
 * applies the declared rule set to the values as sent; after that, the create, update and list
 * checks trim and measure single fields and refuse with codes of their own. The first failing
 * stage or field ends the check. Because requests are changed in place, a refused one may already
 * be partly rewritten, so its values should be used only after success.
 */
#include "internal/validator/customer_validator.h"

#include <string>
#include <string_view>
#include <utility>

#include "internal/util/strings.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// Keeps the message of a declared-rule failure but replaces its code with VALIDATION_ERROR, so
// failures of this stage share one code whichever field broke the rule.
Status Declared(Status checked) {
  if (checked) return {};
  return Refuse(checked.error().message, kCustomerValidationError);
}

// Trims the text in place and checks it is not empty and at most `max_bytes` long.
Status CheckText(std::string& text, size_t max_bytes, const char* label, const char* code) {
  // Trimming comes before both tests, so surrounding white space never counts towards the limit: a
  // phone of 20 digits with a space on each side is 22 bytes as sent and passes with 20.
  text = util::Trim(text);
  if (text.empty()) return Refuse(std::string(label) + " cannot be empty or whitespace only", code);
  if (text.size() > max_bytes) {
    return Refuse(
        std::string(label) + " cannot exceed " + std::to_string(max_bytes) + " characters", code);
  }
  return {};
}

Status CheckName(std::string& name) { return CheckText(name, 255, "name", kCustomerInvalidName); }

// The optional fields are checked only when present and not empty.
Status CheckEmail(std::optional<std::string>& email) {
  if (!email || email->empty()) return {};
  *email = util::ToLower(*email);
  // ToLower changes only A to Z, byte for byte, so the length measured here is that of the text as
  // sent, less its surrounding white space.
  return CheckText(*email, 255, "email", kCustomerInvalidEmail);
}

// An empty phone passes untouched, but one made only of spaces is trimmed to nothing and refused
// with INVALID_PHONE.
Status CheckPhone(std::optional<std::string>& phone) {
  if (!phone || phone->empty()) return {};
  return CheckText(*phone, 20, "phone", kCustomerInvalidPhone);
}

Status CheckAddress(std::optional<std::string>& address) {
  if (!address || address->empty()) return {};
  return CheckText(*address, 500, "address", kCustomerInvalidAddress);
}

}  // namespace

const RecordRules& CreateCustomerRules() {
  using R = contract::CreateCustomerRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CreateCustomerRequest", {{&R::name, "required"}, {&R::email, "omitempty,email"}});
  return kRules;
}

const RecordRules& UpdateCustomerRules() {
  using R = contract::UpdateCustomerRequest;
  static const RecordRules kRules = RulesFor<R>(
      "UpdateCustomerRequest", {{&R::name, "omitempty,min=1"}, {&R::email, "omitempty,email"}});
  return kRules;
}

const RecordRules& ListCustomersRules() {
  using R = contract::ListCustomersRequest;
  // The sort names are repeated in ValidateListCustomersRequest, so a new one has to be added in
  // both places.
  static const RecordRules kRules =
      RulesFor<R>("ListCustomersRequest",
                  {{&R::page, "Page", "min=1"},
                   {&R::limit, "Limit", "min=1,max=100"},
                   {&R::sort_by, "SortBy", "omitempty,oneof=name email created_at updated_at"},
                   {&R::sort_order, "SortOrder", "omitempty,oneof=asc desc"}});
  return kRules;
}

const RecordRules& SetDefaultCustomerRules() {
  using R = contract::SetDefaultCustomerRequest;
  static const RecordRules kRules =
      RulesFor<R>("SetDefaultCustomerRequest", {{&R::customer_id, "required"}});
  return kRules;
}

class CustomerValidatorImpl final : public CustomerValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  CustomerValidatorImpl()
      : create_rules_(CreateCustomerRules()),
        update_rules_(UpdateCustomerRules()),
        list_rules_(ListCustomersRules()),
        set_default_rules_(SetDefaultCustomerRules()) {}

  Status ValidateCreateCustomerRequest(contract::CreateCustomerRequest& req) const override {
    RuleChecker c(create_rules_);
    using R = contract::CreateCustomerRequest;
    c.Text(&R::name, req.name).Text(&R::email, req.email);
    // Runs before the field checks, which rewrite name and email, so the declared rules judge the
    // text as sent.
    if (auto s = Declared(c.Finish()); !s) return s;
    if (auto s = CheckName(req.name); !s) return s;
    if (auto s = CheckEmail(req.email); !s) return s;
    if (auto s = CheckPhone(req.phone); !s) return s;
    return CheckAddress(req.address);
  }

  Status ValidateUpdateCustomerRequest(contract::UpdateCustomerRequest& req) const override {
    RuleChecker c(update_rules_);
    using R = contract::UpdateCustomerRequest;
    c.Text(&R::name, req.name).Text(&R::email, req.email);
    if (auto s = Declared(c.Finish()); !s) return s;
    // Presence is what counts: an empty phone text is enough to get past this test, and CheckPhone
    // then accepts it as well.
    if (!req.name && !req.email && !req.phone && !req.address && !req.is_active) {
      return Refuse("at least one field must be provided for update", kCustomerMissingFields);
    }
    // CheckName would refuse an empty name, so an empty one that got this far is left as it is;
    // only the declared rules judge it.
    if (req.name && !req.name->empty()) {
      if (auto s = CheckName(*req.name); !s) return s;
    }
    if (auto s = CheckEmail(req.email); !s) return s;
    if (auto s = CheckPhone(req.phone); !s) return s;
    return CheckAddress(req.address);
  }

  Status ValidateListCustomersRequest(contract::ListCustomersRequest& req) const override {
    RuleChecker c(list_rules_);
    using R = contract::ListCustomersRequest;
    c.Number(&R::page, req.page)
        .Number(&R::limit, req.limit)
        .Text(&R::sort_by, req.sort_by)
        .Text(&R::sort_order, req.sort_order);
    if (auto s = Declared(c.Finish()); !s) return s;
    req.search = util::Trim(req.search);
    if (req.search.size() > 100) {
      return Refuse("search term cannot exceed 100 characters", kCustomerInvalidSearch);
    }
    // An empty sort field or order passes and stays empty; no default is filled in here.
    if (!req.sort_by.empty()) {
      req.sort_by = util::ToLower(util::Trim(req.sort_by));
      if (req.sort_by != "name" && req.sort_by != "email" && req.sort_by != "created_at" &&
          req.sort_by != "updated_at") {
        return Refuse("invalid sort field", kCustomerInvalidSortField);
      }
    }
    if (!req.sort_order.empty()) {
      req.sort_order = util::ToLower(util::Trim(req.sort_order));
      if (req.sort_order != "asc" && req.sort_order != "desc") {
        return Refuse("sort order must be 'asc' or 'desc'", kCustomerInvalidSortOrder);
      }
    }
    return {};
  }

  Status ValidateSetDefaultCustomerRequest(
      contract::SetDefaultCustomerRequest& req) const override {
    RuleChecker c(set_default_rules_);
    c.Uuid(&contract::SetDefaultCustomerRequest::customer_id, req.customer_id);
    return Declared(c.Finish());
  }

 private:
  // References to the function-local statics above, which are built once and live until the
  // program ends, so validators share them and own nothing.
  const RecordRules& create_rules_;
  const RecordRules& update_rules_;
  const RecordRules& list_rules_;
  const RecordRules& set_default_rules_;
};

std::unique_ptr<CustomerValidator> NewCustomerValidator() {
  return std::make_unique<CustomerValidatorImpl>();
}

}  // namespace korvel::validator
