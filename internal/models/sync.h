#pragma once

#include <optional>
#include <string>

#include "internal/contract/sync.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// The sale's fields are the API's one for one.
using SyncOrderRequest = contract::SyncOrderRequest;
using SyncOrderItemRequest = contract::SyncOrderItemRequest;
using SyncPaymentRequest = contract::SyncPaymentRequest;
using SyncError = contract::SyncError;
using SyncOrderResult = contract::SyncOrderResult;
using SyncOrdersResponse = contract::SyncOrdersResponse;

// A sale ready for the processor: its fields, the till's time of the sale, and the SHA-256 of
// its canonical text, which tells a resubmission of the sale from another sale under its id.
struct SyncSale {
  SyncOrderRequest body;
  util::Time occurred_at;
  std::string digest;
};

// One sale of the request: the sale, or the reason it was refused before reaching the
// processor.
struct SyncEntry {
  util::Uuid id;
  std::optional<SyncSale> sale;
  std::optional<SyncError> refused;
};

}  // namespace korvel::models
