#pragma once

#include <string>
#include <string_view>

namespace korvel::constants {

// Error codes of the envelope family.
inline constexpr const char* kCodeMissingInput = "303";
inline constexpr const char* kCodeValidation = "304";
inline constexpr const char* kCodeOutOfRange = "305";
inline constexpr const char* kCodeBadFormat = "310";
inline constexpr const char* kCodeInternal = "900";
// The database could not be reached; answered with 503 (not part of HttpErrorMap).
inline constexpr const char* kCodeUnavailable = "503";

// Codes of the self-naming handler family (answered with 500 by the status table).
inline constexpr const char* kCodeInvalidID = "invalid_id";
inline constexpr const char* kCodeInvalidRequest = "invalid_request";
inline constexpr const char* kCodeInvalidQuery = "invalid_query_parameters";
inline constexpr const char* kCodeValidationFailed = "validation_failed";
inline constexpr const char* kCodeUnauthorized = "unauthorized";
inline constexpr const char* kCodeInternalError = "internal_error";

// Refusals of the product-variant routes, each with a 4xx status of its own (in the table).
inline constexpr const char* kCodeMalformedRequest = "malformed_request";           // 400
inline constexpr const char* kCodeProductNotFound = "product_not_found";            // 404
inline constexpr const char* kCodeVariantNotFound = "product_variant_not_found";    // 404
inline constexpr const char* kCodeVariantNameTaken = "product_variant_name_taken";  // 409
inline constexpr const char* kCodeRuleRefused = "rule_refused";                     // 422

// Codes of the register, register session and till-access routes, each answered with its own
// status (in HttpErrorMap). The session refusals (not found, closed, another outlet) are also
// what an order, payment or refund that names a register session answers.
inline constexpr const char* kCodeRegisterInvalidID = "register_invalid_id";                // 400
inline constexpr const char* kCodeRegisterInvalidBody = "register_invalid_body";            // 400
inline constexpr const char* kCodeRegisterInvalidQuery = "register_invalid_query";          // 400
inline constexpr const char* kCodeRegisterValidationFailed = "register_validation_failed";  // 400
inline constexpr const char* kCodeRegisterNotFound = "register_not_found";                  // 404
inline constexpr const char* kCodeRegisterOutletNotFound = "register_outlet_not_found";     // 404
inline constexpr const char* kCodeSessionNotFound = "register_session_not_found";           // 404
inline constexpr const char* kCodeRegisterNameTaken = "register_name_taken";                // 409
inline constexpr const char* kCodeSessionAlreadyOpen = "register_session_open";             // 409
inline constexpr const char* kCodeSessionClosed = "register_session_closed";                // 409
inline constexpr const char* kCodeRegisterInactive = "register_inactive";                   // 422
inline constexpr const char* kCodeSessionOtherOutlet = "register_session_other_outlet";     // 422
inline constexpr const char* kCodeRegisterNotAtUserOutlet = "register_not_at_user_outlet";  // 422
inline constexpr const char* kCodeTillAccessInvalidBody = "till_access_invalid_body";       // 400
inline constexpr const char* kCodeTillAccessValidationFailed =
    "till_access_validation_failed";  // 400

// Whether `code` is one of the register refusals above (the 4xx ones).
bool IsRegisterRefusal(std::string_view code);

// Whether `code` is a refusal answered with its own 4xx status: a domain's codes above (and
// those a new domain adds, each with its status in http_errors.cpp).
bool IsRefusal(std::string_view code);

// HttpErrorMap: the HTTP status of an error code; codes outside the table answer 500.
int HttpStatusForCode(std::string_view code);
// Whether the code is in the table at all.
bool IsMappedCode(std::string_view code);

}  // namespace korvel::constants
