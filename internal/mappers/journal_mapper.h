#pragma once

#include <string>

#include "internal/entities/journal_record.h"
#include "internal/models/journal.h"

namespace korvel::mappers {

// The record with its lines as typed lines, in their stored order.
models::JournalRecordResponse JournalRecordWithLines(const entities::JournalRecord& record);

// The export: one CSV row per record (RFC 4180), its columns the canonical text's fields in
// their order, then the hash. Times and the lines column are written as in the canonical
// text (the lines one per line of the field), so that a row gives the text back line by line.
const std::string& JournalCsvHeader();
void AppendJournalCsvRow(std::string& out, const entities::JournalRecord& record);

}  // namespace korvel::mappers
