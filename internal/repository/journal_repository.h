#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/journal_record.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The records of a range of days: how many, and the first and last seq among them.
struct JournalRange {
  int64_t count = 0;
  int64_t first_seq = 0;
  int64_t last_seq = 0;
};

// The tables journal_records and journal_heads.
class JournalRepository {
 public:
  virtual ~JournalRepository() = default;

  // Inside the settlement's transaction, in one statement: writes the record, which the
  // transaction's commit numbers and hashes under the outlet's chain head (made on the outlet's
  // first record) and adds to the journal. A commit that cannot do so fails.
  virtual Status Append(db::Executor& tx, const entities::JournalEntry& entry) const = 0;
  // The same for a record the service composes itself (a session_close, whose figures are the
  // close's): its common fields and own figures as given, its body JournalBodyText(record).
  virtual Status AppendRecord(db::Executor& tx, const entities::JournalRecord& record) const = 0;
  // The outlet's chain head, nullopt before its first record.
  virtual Result<std::optional<entities::JournalHead>> Head(db::Executor& ex,
                                                            const util::Uuid& outlet_id) const = 0;
  // Up to `limit` records of the outlet with after_seq < seq <= up_to_seq, in seq order.
  virtual Result<std::vector<entities::JournalRecord>> Page(db::Executor& ex,
                                                            const util::Uuid& outlet_id,
                                                            int64_t after_seq, int64_t up_to_seq,
                                                            int64_t limit) const = 0;
  // The records of the outlet recorded in [from, to).
  virtual Result<JournalRange> Range(db::Executor& ex, const util::Uuid& outlet_id, util::Time from,
                                     util::Time to) const = 0;
  // Up to `limit` records of the outlet recorded in [from, to) with after_seq < seq <=
  // up_to_seq, in seq order.
  virtual Result<std::vector<entities::JournalRecord>> RangePage(
      db::Executor& ex, const util::Uuid& outlet_id, util::Time from, util::Time to,
      int64_t after_seq, int64_t up_to_seq, int64_t limit) const = 0;
  // Every outlet with a chain head or a record.
  virtual Result<std::vector<util::Uuid>> Outlets(db::Executor& ex) const = 0;
};

std::unique_ptr<JournalRepository> NewJournalRepository();

}  // namespace korvel::repository
