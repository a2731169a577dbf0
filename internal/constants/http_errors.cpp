/*
 * Maps error codes to HTTP statuses through one table, which all the queries here read. Lookups
 * compare the exact text of the code. A code without a row is answered with 500 and is not counted
 * as a refusal, so a new code needs its row here before it gets a status of its own.
 */
#include "internal/constants/http_errors.h"

#include "internal/constants/journal_codes.h"
#include "internal/constants/sync_codes.h"

#include <string>
#include <unordered_map>

namespace korvel::constants {

namespace {
// Built on the first call, so it does not depend on the initialization order of other files; later
// calls share the same read-only map.
const std::unordered_map<std::string_view, int>& HttpErrorMap() {
  static const std::unordered_map<std::string_view, int> kMap = {
      {kCodeMissingInput, 400},
      {kCodeValidation, 400},
      {kCodeOutOfRange, 400},
      {kCodeBadFormat, 400},
      {kCodeInternal, 500},
      {kCodeMalformedRequest, 400},
      {kCodeProductNotFound, 404},
      {kCodeVariantNotFound, 404},
      {kCodeVariantNameTaken, 409},
      {kCodeRuleRefused, 422},
      {kCodeRegisterInvalidID, 400},
      {kCodeRegisterInvalidBody, 400},
      {kCodeRegisterInvalidQuery, 400},
      {kCodeRegisterValidationFailed, 400},
      {kCodeRegisterNotFound, 404},
      {kCodeRegisterOutletNotFound, 404},
      {kCodeSessionNotFound, 404},
      {kCodeRegisterNameTaken, 409},
      {kCodeSessionAlreadyOpen, 409},
      {kCodeSessionClosed, 409},
      {kCodeRegisterInactive, 422},
      {kCodeSessionOtherOutlet, 422},
      {kCodeRegisterNotAtUserOutlet, 422},
      {kCodeTillAccessInvalidBody, 400},
      {kCodeTillAccessValidationFailed, 400},
      {kCodeJournalQueryInvalid, 400},
      {kCodeJournalOutletNotFound, 404},
      {kCodeJournalRangeTooLarge, 422},
      {kCodeSyncInvalidBody, 400},
      {kCodeSyncValidationFailed, 400},
  };
  return kMap;
}
}  // namespace

// Both tests are needed: "product_not_found" has a row but the wrong prefix, and an unlisted code
// starting with "register_" has the prefix but no row.
bool IsRegisterRefusal(std::string_view code) {
  return (code.starts_with("register_") || code.starts_with("till_access_")) &&
         HttpErrorMap().contains(code);
}

// Having a row is not enough: "900" is listed with 500, so it is no refusal, and neither is the
// unlisted "invalid_id".
bool IsRefusal(std::string_view code) {
  auto it = HttpErrorMap().find(code);
  return it != HttpErrorMap().end() && it->second >= 400 && it->second < 500;
}

int HttpStatusForCode(std::string_view code) {
  auto it = HttpErrorMap().find(code);
  return it == HttpErrorMap().end() ? 500 : it->second;
}

// Tells a code listed with 500, such as "900", from an unlisted one, which HttpStatusForCode
// answers with the same number.
bool IsMappedCode(std::string_view code) { return HttpErrorMap().contains(code); }

}  // namespace korvel::constants
