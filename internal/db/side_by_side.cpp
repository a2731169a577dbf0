#include "internal/db/side_by_side.h"

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel::db {

namespace {

Status RunGuarded(const Read& read, Executor& ex) {
  try {
    return read(ex);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace

Status ReadSideBySide(Executor& own, std::span<const Read> reads) {
  std::vector<std::optional<Status>> results(reads.size());
  std::vector<std::unique_ptr<Executor>> spares(reads.size());
  std::vector<std::thread> threads;
  threads.reserve(reads.size());
  for (size_t i = 1; i < reads.size(); ++i) {
    spares[i] = own.TakeSpare();
    if (!spares[i]) break;  // the pool has nothing free: the rest run on `own`
    try {
      threads.emplace_back([&, i] { results[i] = RunGuarded(reads[i], *spares[i]); });
    } catch (const std::system_error&) {
      spares[i].reset();  // no thread to be had: this one runs on `own` as well
      break;
    }
  }
  for (size_t i = 0; i < reads.size(); ++i) {
    if (i == 0 || !spares[i]) results[i] = RunGuarded(reads[i], own);
  }
  for (auto& thread : threads) thread.join();
  spares.clear();  // their connections go back to the pool before the caller goes on

  for (size_t i = 0; i < reads.size(); ++i) {
    if (*results[i]) continue;
    // A failure on the request's own connection has told the request already; one on a spare
    // connection happened on another thread.
    if (i > 0 && results[i]->error().kind == ErrorKind::kUnavailable) UnavailableWatch::Note();
    return *results[i];
  }
  return {};
}

}  // namespace korvel::db
