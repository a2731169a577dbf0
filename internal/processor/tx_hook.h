#pragma once

#include <functional>

#include "internal/db/postgres.h"
#include "internal/util/error.h"

namespace korvel::processor {

// Work that commits or rolls back together with an operation's effect (the idempotency record
// of a request): the first statement of its transaction (`claim`) and the last (`complete`,
// given the operation's reply where it has one). Either may be empty.
template <class Reply>
struct TxHookFor {
  std::function<Status(db::Executor&)> claim;
  std::function<Status(db::Executor&, const Reply*)> complete;
};

template <class Reply>
Status RunClaim(db::Executor& tx, const TxHookFor<Reply>* hook) {
  if (hook == nullptr || !hook->claim) return {};
  return hook->claim(tx);
}

template <class Reply>
Status RunComplete(db::Executor& tx, const TxHookFor<Reply>* hook, const Reply* reply) {
  if (hook == nullptr || !hook->complete) return {};
  return hook->complete(tx, reply);
}

}  // namespace korvel::processor
