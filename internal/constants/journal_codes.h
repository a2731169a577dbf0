#pragma once

namespace korvel::constants {

// Refusals of the journal routes, each answered with its own status (see the journal handler).
inline constexpr const char* kCodeJournalQueryInvalid = "journal_query_invalid";       // 400
inline constexpr const char* kCodeJournalOutletNotFound = "journal_outlet_not_found";  // 404
inline constexpr const char* kCodeJournalRangeTooLarge = "journal_range_too_large";    // 422

}  // namespace korvel::constants
