/*
 * Declares the implementation of JournalRepository that reads and appends journal entries through
 * an executor. Each method takes that executor as an argument and is const, and the class adds no
 * fields, so nothing is carried from one call to the next.
 */
#pragma once

#include "internal/repository/journal_repository.h"

namespace korvel::repository {

class JournalRepositoryImpl final : public JournalRepository {
 public:
  Status Append(db::Executor& tx, const entities::JournalEntry& entry) const override;
  // The optional inside the Result keeps two outcomes apart: a read that failed, and a read that
  // succeeded but has no head to give.
  Result<std::optional<entities::JournalHead>> Head(db::Executor& ex,
                                                    const util::Uuid& outlet_id) const override;
  Result<std::vector<entities::JournalRecord>> Page(db::Executor& ex, const util::Uuid& outlet_id,
                                                    int64_t after_seq, int64_t up_to_seq,
                                                    int64_t limit) const override;
  Result<JournalRange> Range(db::Executor& ex, const util::Uuid& outlet_id, util::Time from,
                             util::Time to) const override;
  Result<std::vector<entities::JournalRecord>> RangePage(db::Executor& ex,
                                                         const util::Uuid& outlet_id,
                                                         util::Time from, util::Time to,
                                                         int64_t after_seq, int64_t up_to_seq,
                                                         int64_t limit) const override;
  Result<std::vector<util::Uuid>> Outlets(db::Executor& ex) const override;
};

}  // namespace korvel::repository
