/*
 * Checks the requests that open, close and list register sessions and that move cash, and answers
 * the first failure with the one register validation code. Drawer amounts go through
 * CheckCashAmount, which accepts zero; a cash movement has its own test because its amount must be
 * above zero. The declared rules repeat these bounds but are not used by the tests.
 */
#include "internal/validator/register_session_validator.h"

#include <string>

#include "internal/constants/http_errors.h"
#include "internal/util/money.h"
#include "internal/util/strings.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

// Both limits are compared with size(), so they count bytes, and a text of exactly the limit
// passes.
constexpr size_t kMaxReasonBytes = 255;
constexpr size_t kMaxNotesBytes = 1000;

// Returns the error wrapper rather than a Status, which lets each check write it directly in a
// return statement.
std::unexpected<Error> Invalid(std::string message) {
  return Refuse(std::move(message), constants::kCodeRegisterValidationFailed);
}

// A drawer amount: zero or more, at most what its column holds.
Status CheckCashAmount(const std::string& field, double amount) {
  // The sign is judged on the amount in whole cents, not on the raw double.
  if (util::Cents(amount) < 0) return Invalid(field + " cannot be negative");
  if (!util::FitsMoneyColumn(amount)) return Invalid(field + " cannot exceed 99999999.99");
  return {};
}

}  // namespace

const RecordRules& OpenRegisterSessionRules() {
  using R = contract::OpenRegisterSessionRequest;
  static const RecordRules kRules = RulesFor<R>(
      "OpenRegisterSessionRequest", {{&R::opening_float, "omitempty,min=0,max=99999999.99"}});
  return kRules;
}

const RecordRules& CashMovementRules() {
  using R = contract::CreateCashMovementRequest;
  // gt=0 excludes zero itself, in line with the test of the movement amount below.
  static const RecordRules kRules =
      RulesFor<R>("CreateCashMovementRequest", {{&R::type, "required,oneof=pay_in pay_out"},
                                                {&R::amount, "required,gt=0,max=99999999.99"},
                                                {&R::reason, "required,max=255"}});
  return kRules;
}

const RecordRules& CloseRegisterSessionRules() {
  using R = contract::CloseRegisterSessionRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CloseRegisterSessionRequest",
      {{&R::counted_cash, "required,min=0,max=99999999.99"}, {&R::notes, "omitempty,max=1000"}});
  return kRules;
}

class RegisterSessionValidatorImpl final : public RegisterSessionValidator {
 public:
  Status ValidateOpenRequest(const contract::OpenRegisterSessionRequest& req) const override {
    // A float that is left out passes without being turned into zero here.
    if (req.opening_float) return CheckCashAmount("opening_float", *req.opening_float);
    return {};
  }
  Status ValidateCashMovementRequest(
      const contract::CreateCashMovementRequest& req) const override {
    // A blank type is caught first, so that it gets its own message rather than the one listing
    // the two accepted values.
    if (util::IsBlank(req.type)) return Invalid("type is required");
    if (req.type != "pay_in" && req.type != "pay_out") {
      return Invalid("type must be pay_in or pay_out");
    }
    if (util::Cents(req.amount) <= 0) return Invalid("amount must be greater than zero");
    if (!util::FitsMoneyColumn(req.amount)) return Invalid("amount cannot exceed 99999999.99");
    if (util::IsBlank(req.reason)) return Invalid("reason is required");
    if (req.reason.size() > kMaxReasonBytes) return Invalid("reason cannot exceed 255 characters");
    return {};
  }
  Status ValidateCloseRequest(const contract::CloseRegisterSessionRequest& req) const override {
    // Presence has to be tested before the value is read on the next line. A given count of 0
    // passes CheckCashAmount.
    if (!req.counted_cash) return Invalid("counted_cash is required");
    KORVEL_CHECK(CheckCashAmount("counted_cash", *req.counted_cash));
    if (req.notes && req.notes->size() > kMaxNotesBytes) {
      return Invalid("notes cannot exceed 1000 characters");
    }
    return {};
  }
  Status ValidateListRequest(const contract::ListRegisterSessionsRequest& req) const override {
    if (req.page < 1) return Invalid("page must be at least 1");
    if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
    // Tested only when both ends are given. Equal ends are refused too, so opened_to has to lie
    // strictly after opened_from.
    if (req.opened_from && req.opened_to && *req.opened_to <= *req.opened_from) {
      return Invalid("date_to cannot be before date_from");
    }
    return {};
  }
};

std::unique_ptr<RegisterSessionValidator> NewRegisterSessionValidator() {
  return std::make_unique<RegisterSessionValidatorImpl>();
}

}  // namespace korvel::validator
