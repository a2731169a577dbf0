/*
 * Checks payment-method requests against rule sets declared as text. The constructor parses the
 * sets, and each method runs a fresh RuleChecker over one request, feeds it the fields and turns
 * the collected lines into a single refusal. The parsed sets are const and shared by the calls,
 * while failures live in the local checker.
 */
#include "internal/validator/payment_method_validator_impl.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// The checker's lines are the reason; every refusal carries the validation code.
Status WithCode(Status checked) {
  // Finish supplies only a text and a kind, so a new error is built to add the code.
  if (checked) return {};
  return Refuse(checked.error().message, constants::kCodeValidation);
}

}  // namespace

// The names here must equal those passed to the checker below, letter for letter: a field without
// a declaration passes unchecked. Rules run left to right, so "omitempty" has to stand before the
// rules it may skip.
PaymentMethodValidatorImpl::PaymentMethodValidatorImpl()
    : create_rules_{"CreatePaymentMethodRequest",
                    {{"OrganizationID", "required"},
                     {"Name", "required,min=1,max=100"},
                     {"Type", "required,oneof=cash card digital_wallet qr edc"},
                     {"Processor", "omitempty,max=100"}},
                    FieldNamesOf<contract::CreatePaymentMethodRequest>()},
      update_rules_{"UpdatePaymentMethodRequest",
                    {{"Name", "omitempty,min=1,max=100"},
                     {"Type", "omitempty,oneof=cash card digital_wallet qr edc"},
                     {"Processor", "omitempty,max=100"}},
                    FieldNamesOf<contract::UpdatePaymentMethodRequest>()},
      list_rules_{"ListPaymentMethodsRequest",
                  {{"Type", "omitempty,oneof=cash card digital_wallet qr edc"},
                   {"Page", "min=1"},
                   {"Limit", "min=1,max=100"}}} {}

Status PaymentMethodValidatorImpl::ValidateCreatePaymentMethodRequest(
    const contract::CreatePaymentMethodRequest& req) const {
  RuleChecker c(create_rules_);
  c.Uuid("OrganizationID", req.organization_id)
      .Text("Name", req.name)
      .Text("Type", req.type)
      .Text("Processor", req.processor);
  return WithCode(c.Finish());
}

Status PaymentMethodValidatorImpl::ValidateUpdatePaymentMethodRequest(
    const contract::UpdatePaymentMethodRequest& req) const {
  RuleChecker c(update_rules_);
  c.Text("Name", req.name).Text("Type", req.type).Text("Processor", req.processor);
  return WithCode(c.Finish());
}

Status PaymentMethodValidatorImpl::ValidateListPaymentMethodsRequest(
    const contract::ListPaymentMethodsRequest& req) const {
  RuleChecker c(list_rules_);
  c.Text("Type", req.type).Number("Page", req.page).Number("Limit", req.limit);
  return WithCode(c.Finish());
}

}  // namespace korvel::validator
