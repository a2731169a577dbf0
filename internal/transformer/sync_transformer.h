#pragma once

#include <string>

#include "internal/contract/sync.h"
#include "internal/models/sync.h"
#include "internal/util/time.h"

namespace korvel::transformer {

// The canonical text of a sale: its fields as one JSON object in the record's key order (keys
// inside modifiers sorted), numbers in their shortest form and occurred_at as RFC 3339 in UTC,
// so that a resubmission written with other spacing, key order or number and time forms gives
// the same text.
std::string CanonicalSaleText(const contract::SyncOrderRequest& sale, util::Time occurred_at);

// The sale with its time read and its digest (the SHA-256 of CanonicalSaleText); a sale whose
// occurred_at cannot be read is refused (sync_invalid_order).
models::SyncEntry SyncEntryFromBody(const contract::SyncOrderEntry& entry);

}  // namespace korvel::transformer
