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

// HttpErrorMap: the HTTP status of an error code; codes outside the table answer 500.
int HttpStatusForCode(std::string_view code);
// Whether the code is in the table at all.
bool IsMappedCode(std::string_view code);

}  // namespace korvel::constants
