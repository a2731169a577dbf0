#pragma once

#include <functional>
#include <span>

#include "internal/db/postgres.h"
#include "internal/util/error.h"

namespace korvel::db {

// One read-only piece of a larger read: it runs its statements on the executor it is given
// and keeps what they return.
using Read = std::function<Status(Executor&)>;

// Runs `reads` at the same time, each after the first on a spare connection of its own
// (Executor::TakeSpare) when one is free right now, on a thread of its own. The first read,
// and every read that found no free connection, run one after another on `own` on the calling
// thread, so the work always finishes however busy the pool is, and a request never holds
// more connections than reads. This steps past the one-connection-per-request scope on
// purpose, only for independent SELECTs outside any transaction: each read sees its own
// snapshot. Returns the first failure in the order of `reads`, after all of them ended.
Status ReadSideBySide(Executor& own, std::span<const Read> reads);

}  // namespace korvel::db
