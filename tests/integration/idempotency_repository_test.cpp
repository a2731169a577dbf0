// Claiming an Idempotency-Key on a real database: a free or expired key is this transaction's, a
// live one is taken, and the wait bound of the claim does not outlast it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/repository/idempotency_repository.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

using repository::IdempotencyClaim;

constexpr db::Statement kShowLockTimeout{"test_show_lock_timeout",
                                         "SELECT current_setting('lock_timeout')"};

class IdempotencyRepositoryTest : public ::testing::Test {
 protected:
  void Store(const std::string& key, const std::string& age) {
    db_.Exec(
        "INSERT INTO idempotency_keys (organization_id, route, key, request_hash, "
        "response_status, response_body, created_at) VALUES ('" +
        org_.ToString() + "', 'POST /api/v1/payments', '" + key +
        "', 'stored', 200, '{}', now() - " + "interval '" + age + "')");
  }

  repository::IdempotencyRecord Request(const std::string& key) const {
    repository::IdempotencyRecord record;
    record.organization_id = org_;
    record.route = "POST /api/v1/payments";
    record.key = key;
    record.request_hash = "new";
    record.created_at = util::Now();
    return record;
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::IdempotencyRepository> keys_ =
      repository::NewIdempotencyRepository();
  util::Uuid org_ = util::Uuid::NewV4();
};

TEST_F(IdempotencyRepositoryTest, AFreeOrExpiredKeyIsClaimedAndALiveOneIsTaken) {
  struct Case {
    std::string name;
    std::optional<std::string> stored_age;  // a completed record of the key, this old
    IdempotencyClaim claim;
    std::string hash_after;  // the key's request hash once the transaction committed
  };
  const std::vector<Case> cases = {
      {"free", std::nullopt, IdempotencyClaim::kClaimed, "new"},
      {"expired", "25 hours", IdempotencyClaim::kClaimed, "new"},
      {"live", "1 hour", IdempotencyClaim::kTaken, "stored"},
  };
  const util::Time expired_before = util::Now() - std::chrono::hours(24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "key-" + c.name;
    if (c.stored_age) Store(key, *c.stored_age);
    std::optional<IdempotencyClaim> claim;
    std::string lock_timeout;
    Status done = db_.Db().InTransaction([&](db::Tx& tx) -> Status {
      KORVEL_TRY(claim, keys_->Claim(tx, Request(key), expired_before, 10000));
      KORVEL_TRY(auto row, tx.QueryOne(kShowLockTimeout));
      lock_timeout = db::GetText(row[0]);
      return {};
    });
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(claim, c.claim);
    // The claim's wait bound is lifted again: the statements after it wait for their locks.
    EXPECT_EQ(lock_timeout, "0");
    auto rows = db_.Exec(
        "SELECT request_hash, response_status FROM idempotency_keys WHERE key = '" + key + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].as<std::string>(), c.hash_after);
    EXPECT_EQ(rows[0][1].as<int>(), c.hash_after == "new" ? 0 : 200);
  }
}

}  // namespace
}  // namespace korvel
