#pragma once

#include <array>
#include <string_view>

namespace korvel::constants {

// Refusals of a whole POST /sync/orders request, each answered with its own status (in
// HttpErrorMap).
inline constexpr const char* kCodeSyncInvalidBody = "sync_invalid_body";            // 400
inline constexpr const char* kCodeSyncValidationFailed = "sync_validation_failed";  // 400

// What became of one sale of the request.
inline constexpr const char* kSyncCreated = "created";
inline constexpr const char* kSyncAlreadySynced = "already_synced";
inline constexpr const char* kSyncRejected = "rejected";
inline constexpr std::array<std::string_view, 3> kSyncResults{kSyncCreated, kSyncAlreadySynced,
                                                              kSyncRejected};

// Why one sale was rejected; the codes travel inside the 200 reply, beside its other sales.
inline constexpr const char* kSyncInvalidOrder = "sync_invalid_order";    // a field's rule
inline constexpr const char* kSyncIdConflict = "sync_id_conflict";        // an id taken otherwise
inline constexpr const char* kSyncOutsideWindow = "sync_outside_window";  // occurred_at
// A record the sale names is not the organization's.
inline constexpr const char* kSyncUnknownReference = "sync_unknown_reference";
// A variant of another product, a register session of another outlet.
inline constexpr const char* kSyncReferenceMismatch = "sync_reference_mismatch";
inline constexpr const char* kSyncPaymentRefused = "sync_payment_refused";
// Writing the sale failed for a reason of the database's.
inline constexpr const char* kSyncOrderFailed = "sync_order_failed";
inline constexpr std::array<std::string_view, 7> kSyncOrderCodes{
    kSyncInvalidOrder,      kSyncIdConflict,     kSyncOutsideWindow, kSyncUnknownReference,
    kSyncReferenceMismatch, kSyncPaymentRefused, kSyncOrderFailed};

}  // namespace korvel::constants
