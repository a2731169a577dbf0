#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "internal/db/postgres.h"
#include "internal/models/journal.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Records read or checked per statement: the journal is never held whole in memory.
inline constexpr int64_t kJournalPageSize = 1000;
// The most records one export holds: its reply is written whole before it is sent.
inline constexpr int64_t kJournalExportLimit = 50000;

// Reading and proving an outlet's sales journal. Every operation acts on an outlet of
// `organization_id`; another organization's outlet is answered like one that does not exist
// (error code journal_outlet_not_found).
class JournalProcessor {
 public:
  virtual ~JournalProcessor() = default;
  virtual Result<models::ListJournalResponse> List(const util::Uuid& organization_id,
                                                   const models::ListJournalRequest& req) const = 0;
  virtual Result<models::VerifyJournalResponse> Verify(const util::Uuid& organization_id,
                                                       const util::Uuid& outlet_id) const = 0;
  // The CSV of the records recorded in [from, to); more than kJournalExportLimit records are
  // refused (error code journal_range_too_large).
  virtual Result<std::string> Export(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                                     util::Time from, util::Time to) const = 0;
};

// Recomputes the outlet's chain up to its head, page by page: every record's seq follows the
// one before (else "sequence gap" at the missing seq), its prev_hash is that record's hash
// ("chain broken") and its hash is the SHA-256 of its canonical text ("hash mismatch"); the
// head names the last record and its hash. The first failure is answered.
Result<models::VerifyJournalResponse> VerifyJournalChain(
    db::Executor& ex, const repository::JournalRepository& journal, const util::Uuid& outlet_id,
    int64_t page_size = kJournalPageSize);

std::unique_ptr<JournalProcessor> NewJournalProcessor(const repository::JournalRepository& journal,
                                                      const repository::OutletRepository& outlets,
                                                      db::Database& database);

}  // namespace korvel::processor
