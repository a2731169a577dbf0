#pragma once

#include "internal/contract/journal.h"

namespace korvel::models {

// The journal's requests and replies are the API's, one for one.
using ListJournalRequest = contract::ListJournalRequest;
using VerifyJournalRequest = contract::VerifyJournalRequest;
using ExportJournalRequest = contract::ExportJournalRequest;
using JournalLineResponse = contract::JournalLineResponse;
using JournalRecordResponse = contract::JournalRecordResponse;
using JournalSessionCloseResponse = contract::JournalSessionCloseResponse;
using JournalMethodResponse = contract::JournalMethodResponse;
using ListJournalResponse = contract::ListJournalResponse;
using VerifyJournalResponse = contract::VerifyJournalResponse;

// Why a chain does not verify.
inline constexpr const char* kJournalHashMismatch = "hash mismatch";
inline constexpr const char* kJournalSequenceGap = "sequence gap";
inline constexpr const char* kJournalChainBroken = "chain broken";

}  // namespace korvel::models
