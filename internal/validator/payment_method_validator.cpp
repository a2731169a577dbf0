#include "internal/validator/payment_method_validator.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

namespace {

const RecordRules& CreateRules() {
  static const RecordRules rules{"CreatePaymentMethodRequest",
                                 {{"OrganizationID", "required"},
                                  {"Name", "required,min=1,max=100"},
                                  {"Type", "required,oneof=cash card digital_wallet qr edc"},
                                  {"Processor", "omitempty,max=100"}}};
  return rules;
}

const RecordRules& UpdateRules() {
  static const RecordRules rules{"UpdatePaymentMethodRequest",
                                 {{"Name", "omitempty,min=1,max=100"},
                                  {"Type", "omitempty,oneof=cash card digital_wallet qr edc"},
                                  {"Processor", "omitempty,max=100"}}};
  return rules;
}

const RecordRules& ListRules() {
  static const RecordRules rules{"ListPaymentMethodsRequest",
                                 {{"Type", "omitempty,oneof=cash card digital_wallet qr edc"},
                                  {"Page", "min=1"},
                                  {"Limit", "min=1,max=100"}}};
  return rules;
}

Status WithCode(Status checked) {
  if (checked) return {};
  Error err = std::move(checked.error());
  err.code = constants::kCodeValidation;
  return Fail(std::move(err));
}

}  // namespace

PaymentMethodValidatorImpl::PaymentMethodValidatorImpl() {
  CreateRules();
  UpdateRules();
  ListRules();
}

Status PaymentMethodValidatorImpl::ValidateCreatePaymentMethodRequest(
    const contract::CreatePaymentMethodRequest& req) const {
  RuleChecker c(CreateRules());
  c.Uuid("OrganizationID", req.organization_id)
      .Text("Name", req.name)
      .Text("Type", req.type)
      .Text("Processor", req.processor);
  return WithCode(c.Finish());
}

Status PaymentMethodValidatorImpl::ValidateUpdatePaymentMethodRequest(
    const contract::UpdatePaymentMethodRequest& req) const {
  RuleChecker c(UpdateRules());
  c.Text("Name", req.name).Text("Type", req.type).Text("Processor", req.processor);
  return WithCode(c.Finish());
}

Status PaymentMethodValidatorImpl::ValidateListPaymentMethodsRequest(
    const contract::ListPaymentMethodsRequest& req) const {
  RuleChecker c(ListRules());
  c.Text("Type", req.type).Number("Page", req.page).Number("Limit", req.limit);
  return WithCode(c.Finish());
}

}  // namespace korvel::validator
