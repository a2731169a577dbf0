#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "internal/db/postgres.h"
#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/processor/tx_hook.h"
#include "internal/repository/idempotency_repository.h"
#include "internal/util/error.h"

namespace korvel::handler {

inline constexpr const char* kIdempotencyKeyHeader = "Idempotency-Key";
inline constexpr const char* kIdempotentReplayedHeader = "Idempotent-Replayed";

// Retries of a write sent with the header Idempotency-Key. The first request with a key runs;
// its successful reply is stored in the transaction of its effect. A repeat with the same key
// (same organization and route) and the same body gets that reply again with the header
// "Idempotent-Replayed: true" and changes nothing; a different body answers 422; a repeat
// that arrives while the first still runs waits for it, and answers 409 if it does not finish
// in time. A failed request stores nothing (it changed nothing), so its retry runs anew.
// Keys are forgotten after 24 hours.
class Idempotency {
 public:
  static constexpr std::chrono::hours kKeyLifetime{24};
  // How long a repeat waits for the first request with its key.
  static constexpr int kWaitMs = 10000;

  Idempotency(const repository::IdempotencyRepository& keys, db::Database& database)
      : keys_(keys), db_(database) {}

  // One keyed request on its way through the layers.
  class Call {
   public:
    // The hook the processor runs in the effect's transaction. `render` gives the reply's
    // envelope for the operation's result (the new record where there is one).
    template <class Reply>
    processor::TxHookFor<Reply> Hook(std::function<contract::Response(const Reply*)> render) const {
      processor::TxHookFor<Reply> hook;
      hook.claim = [this](db::Executor& tx) { return Claim(tx); };
      hook.complete = [this, render = std::move(render)](db::Executor& tx, const Reply* reply) {
        return Store(tx, render(reply));
      };
      return hook;
    }
    // After a failed operation: writes the reply when the failure came from the key (a
    // concurrent first request finished, or still runs) and answers true; otherwise false.
    bool Settle(http::Response& res, const Error& err) const;

   private:
    friend class Idempotency;
    Status Claim(db::Executor& tx) const;
    Status Store(db::Executor& tx, const contract::Response& envelope) const;
    Call(const Idempotency& owner, const http::Request& req, repository::IdempotencyRecord record)
        : owner_(owner), req_(req), record_(std::move(record)) {}
    const Idempotency& owner_;
    const http::Request& req_;
    repository::IdempotencyRecord record_;
  };

  // nullopt with `done` false: the request has no key and runs as usual. nullopt with `done`
  // true: the reply is written (a malformed key, a replay, a key reused with another body).
  // Otherwise the Call that the operation carries.
  std::optional<Call> Begin(const http::Request& req, http::Response& res,
                            const util::Uuid& organization_id, bool& done) const;

 private:
  util::Time ExpiredBefore() const;
  // Writes the stored reply of `record`, or 422 when `hash` differs from its request's.
  void Replay(http::Response& res, const http::Request& req,
              const repository::IdempotencyRecord& stored, const std::string& hash) const;

  const repository::IdempotencyRepository& keys_;
  db::Database& db_;
};

}  // namespace korvel::handler
