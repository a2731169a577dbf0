#include "internal/validator/order_validator.h"

#include "internal/validator/rule_checker.h"

namespace korvel::validator {

namespace {
const RecordRules& ListRules() {
  static const RecordRules rules{"ListOrdersRequest",
                                 {{"Page", "required,min=1"}, {"Limit", "required,min=1,max=100"}}};
  return rules;
}
}  // namespace

Status OrderValidatorImpl::Validate(const models::ListOrdersRequest& req) const {
  RuleChecker c(ListRules());
  c.Number("Page", req.page).Number("Limit", req.limit);
  return c.Finish();
}

}  // namespace korvel::validator
