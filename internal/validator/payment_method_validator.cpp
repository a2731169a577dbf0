/*
 * Checks payment-method requests against rules declared as text. Each rule set is parsed once, on
 * first use, and shared from then on; the validator's constructor forces that parse for all three.
 * A check then builds a fresh RuleChecker over the shared rules, feeds it the request's fields one
 * by one and turns the collected lines into a single refusal. A declared rule acts only on a field
 * that is fed, so a new rule also needs its feeding call.
 */
#include "internal/validator/payment_method_validator.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// The checker's lines are the reason; every refusal carries the validation code.
Status WithCode(Status checked) {
  // Only the message is carried over into a new refusal, so a request with several bad fields
  // still gets its lines in one reply under one code.
  if (checked) return {};
  return Refuse(checked.error().message, constants::kCodeValidation);
}

}  // namespace

const RecordRules& CreatePaymentMethodRules() {
  using R = contract::CreatePaymentMethodRequest;
  // A function-local static is initialised once even when threads race to the first call, and the
  // reference handed out stays good while the program runs.
  static const RecordRules kRules = RulesFor<R>(
      "CreatePaymentMethodRequest", {{&R::organization_id, "required"},
                                     {&R::name, "required,min=1,max=100"},
                                     {&R::type, "required,oneof=cash card digital_wallet qr edc"},
                                     {&R::processor, "omitempty,max=100"}});
  return kRules;
}

const RecordRules& UpdatePaymentMethodRules() {
  using R = contract::UpdatePaymentMethodRequest;
  static const RecordRules kRules = RulesFor<R>(
      "UpdatePaymentMethodRequest", {{&R::name, "omitempty,min=1,max=100"},
                                     {&R::type, "omitempty,oneof=cash card digital_wallet qr edc"},
                                     {&R::processor, "omitempty,max=100"}});
  return kRules;
}

const RecordRules& ListPaymentMethodsRules() {
  using R = contract::ListPaymentMethodsRequest;
  // page and limit have no omitempty, so a plain 0 is measured and fails min=1 instead of being
  // skipped; a limit of exactly 100 passes.
  static const RecordRules kRules =
      RulesFor<R>("ListPaymentMethodsRequest",
                  {{&R::type, "Type", "omitempty,oneof=cash card digital_wallet qr edc"},
                   {&R::page, "Page", "min=1"},
                   {&R::limit, "Limit", "min=1,max=100"}});
  return kRules;
}

class PaymentMethodValidatorImpl final : public PaymentMethodValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  PaymentMethodValidatorImpl()
      : create_rules_(CreatePaymentMethodRules()),
        update_rules_(UpdatePaymentMethodRules()),
        list_rules_(ListPaymentMethodsRules()) {}

  Status ValidateCreatePaymentMethodRequest(
      const contract::CreatePaymentMethodRequest& req) const override {
    // The checker collects the failures of one request, so it is local to the call; the const
    // methods share only the parsed rules.
    RuleChecker c(create_rules_);
    using R = contract::CreatePaymentMethodRequest;
    c.Uuid(&R::organization_id, req.organization_id)
        .Text(&R::name, req.name)
        .Text(&R::type, req.type)
        .Text(&R::processor, req.processor);
    return WithCode(c.Finish());
  }

  Status ValidateUpdatePaymentMethodRequest(
      const contract::UpdatePaymentMethodRequest& req) const override {
    RuleChecker c(update_rules_);
    using R = contract::UpdatePaymentMethodRequest;
    c.Text(&R::name, req.name).Text(&R::type, req.type).Text(&R::processor, req.processor);
    return WithCode(c.Finish());
  }

  Status ValidateListPaymentMethodsRequest(
      const contract::ListPaymentMethodsRequest& req) const override {
    RuleChecker c(list_rules_);
    using R = contract::ListPaymentMethodsRequest;
    c.Text(&R::type, req.type).Number(&R::page, req.page).Number(&R::limit, req.limit);
    return WithCode(c.Finish());
  }

 private:
  // These refer to the function-local statics above; the validator owns none of them.
  const RecordRules& create_rules_;
  const RecordRules& update_rules_;
  const RecordRules& list_rules_;
};

std::unique_ptr<PaymentMethodValidator> NewPaymentMethodValidator() {
  return std::make_unique<PaymentMethodValidatorImpl>();
}

}  // namespace korvel::validator
