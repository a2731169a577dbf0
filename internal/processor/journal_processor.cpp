/*
 * Reads an outlet's journal for three uses: a page of records, a check of the hash chain and a CSV
 * export. The processor's methods first confirm that the outlet belongs to the organization,
 * because the journal repository is queried by outlet alone. Longer reads go page by page, each
 * starting after the last sequence number seen. The chain check compares the records with the
 * outlet's head, which holds the last sequence number and hash.
 */
#include "internal/processor/journal_processor.h"

#include <limits>
#include <utility>

#include "internal/constants/journal_codes.h"
#include "internal/entities/journal_record.h"
#include "internal/mappers/journal_mapper.h"

namespace korvel::processor {

namespace {

constexpr int64_t kLastSeq = std::numeric_limits<int64_t>::max();

Error Coded(std::string message, const char* code) {
  Error err(std::move(message));
  err.code = code;
  return err;
}

// A bad chain is a successful result with verified set to false; errors are kept for reads that
// fail.
models::VerifyJournalResponse Bad(int64_t seq, const char* reason) {
  models::VerifyJournalResponse out;
  out.verified = false;
  out.first_bad_seq = seq;
  out.reason = reason;
  return out;
}

}  // namespace

// Each record must carry the next number, the hash of the record before it and a hash that matches
// its own content. The first mismatch ends the walk: records 1, 2, 4 give a gap at 3. page_size
// must be at least 1, since a full page is taken to have a last record.
Result<models::VerifyJournalResponse> VerifyJournalChain(
    db::Executor& ex, const repository::JournalRepository& journal, const util::Uuid& outlet_id,
    int64_t page_size) {
  KORVEL_TRY(auto head, journal.Head(ex, outlet_id));
  if (!head) {
    // Records without a head were not written through it (a head is never removed), unless
    // the outlet's first record committed just now.
    KORVEL_TRY(auto any, journal.Page(ex, outlet_id, 0, kLastSeq, 1));
    if (!any.empty()) {
      KORVEL_TRY(head, journal.Head(ex, outlet_id));
      if (!head) return Bad(any.front().seq, models::kJournalChainBroken);
    }
  }
  // With neither head nor records, last_seq is 0 and the outlet verifies, with the genesis hash as
  // last_hash.
  const int64_t last_seq = head ? head->last_seq : 0;
  // Records up to the head's seq were all committed when it was read: they are read alone,
  // whatever is appended meanwhile.
  int64_t expected = 1;
  std::string prev = entities::kJournalGenesisHash;
  for (int64_t after = 0;;) {
    KORVEL_TRY(auto page, journal.Page(ex, outlet_id, after, last_seq, page_size));
    for (const auto& record : page) {
      if (record.seq != expected) return Bad(expected, models::kJournalSequenceGap);
      if (record.prev_hash != prev) return Bad(record.seq, models::kJournalChainBroken);
      if (entities::JournalHash(record) != record.hash) {
        return Bad(record.seq, models::kJournalHashMismatch);
      }
      prev = record.hash;
      ++expected;
    }
    // A short page is the last one. When the count is an exact multiple of page_size, one more
    // read gives an empty page and ends the loop.
    if (static_cast<int64_t>(page.size()) < page_size) break;
    after = page.back().seq;
  }
  // The last records are gone, or the head was moved past them.
  if (expected - 1 != last_seq) return Bad(expected, models::kJournalSequenceGap);
  // Catches records that agree among themselves but end in another hash than the head's, such as a
  // last record replaced together with its hash.
  if (head && head->last_hash != prev) return Bad(last_seq, models::kJournalChainBroken);
  models::VerifyJournalResponse out;
  out.verified = true;
  out.last_seq = last_seq;
  out.last_hash = prev;
  return out;
}

class JournalProcessorImpl final : public JournalProcessor {
 public:
  JournalProcessorImpl(const repository::JournalRepository& journal,
                       const repository::OutletRepository& outlets, db::Database& database)
      : journal_(journal), outlets_(outlets), db_(database) {}

  Result<models::ListJournalResponse> List(const util::Uuid& organization_id,
                                           const models::ListJournalRequest& req) const override {
    KORVEL_CHECK(CheckOutlet(organization_id, req.outlet_id));
    KORVEL_TRY_WRAP(auto page,
                    journal_.Page(db_, req.outlet_id, req.from_seq - 1, kLastSeq, req.limit),
                    "failed to read the journal");
    models::ListJournalResponse out;
    out.outlet_id = req.outlet_id;
    out.records.reserve(page.size());
    for (const auto& record : page) out.records.push_back(mappers::JournalRecordWithLines(record));
    // A full page only suggests more: from_seq 1 and limit 50 with exactly 50 records gives 51,
    // and that next call finds nothing.
    if (!page.empty() && static_cast<int64_t>(page.size()) == req.limit) {
      out.next_from_seq = page.back().seq + 1;
    }
    return out;
  }

  Result<models::VerifyJournalResponse> Verify(const util::Uuid& organization_id,
                                               const util::Uuid& outlet_id) const override {
    KORVEL_CHECK(CheckOutlet(organization_id, outlet_id));
    auto verdict = VerifyJournalChain(db_, journal_, outlet_id);
    if (!verdict) return Fail(Wrap("failed to verify the journal", verdict.error()));
    return verdict;
  }

  Result<std::string> Export(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                             util::Time from, util::Time to) const override {
    KORVEL_CHECK(CheckOutlet(organization_id, outlet_id));
    KORVEL_TRY_WRAP(auto range, journal_.Range(db_, outlet_id, from, to),
                    "failed to read the journal");
    // The count is checked before the rows are paged in, so an oversized range is refused without
    // building any text.
    if (range.count > kJournalExportLimit) {
      return Fail(Coded("the range holds " + std::to_string(range.count) +
                            " records, more than the " + std::to_string(kJournalExportLimit) +
                            " an export may hold: export fewer days at a time",
                        constants::kCodeJournalRangeTooLarge));
    }
    std::string csv = mappers::JournalCsvHeader();
    if (range.count == 0) return csv;
    // Paging starts after the given number, hence first_seq - 1. The upper bound stays the one
    // Range gave, so records appended during the export are left out.
    for (int64_t after = range.first_seq - 1;;) {
      KORVEL_TRY_WRAP(
          auto page,
          journal_.RangePage(db_, outlet_id, from, to, after, range.last_seq, kJournalPageSize),
          "failed to read the journal");
      for (const auto& record : page) mappers::AppendJournalCsvRow(csv, record);
      if (static_cast<int64_t>(page.size()) < kJournalPageSize) break;
      after = page.back().seq;
    }
    return csv;
  }

 private:
  // The outlet is the organization's; else the error journal_outlet_not_found.
  Status CheckOutlet(const util::Uuid& organization_id, const util::Uuid& outlet_id) const {
    auto outlet = outlets_.GetByID(db_, outlet_id);
    if (!outlet) {
      // Only a missing outlet becomes "outlet not found"; another read failure keeps its cause.
      if (!outlet.error().IsNotFound())
        return Fail(Wrap("failed to read the outlet", outlet.error()));
      return Fail(Coded("outlet not found", constants::kCodeJournalOutletNotFound));
    }
    // The message and code equal those of a missing outlet, so the answer does not reveal that the
    // outlet exists.
    if (outlet->organization_id != organization_id) {
      return Fail(Coded("outlet not found", constants::kCodeJournalOutletNotFound));
    }
    return {};
  }

  // Held by reference, so all three must outlive the processor.
  const repository::JournalRepository& journal_;
  const repository::OutletRepository& outlets_;
  db::Database& db_;
};

std::unique_ptr<JournalProcessor> NewJournalProcessor(const repository::JournalRepository& journal,
                                                      const repository::OutletRepository& outlets,
                                                      db::Database& database) {
  return std::make_unique<JournalProcessorImpl>(journal, outlets, database);
}

}  // namespace korvel::processor
