#pragma once

// What the outcome of a write means to its caller: a statement that changed no row of the one
// it names did not find it.

#include <cstdint>
#include <pqxx/pqxx>

#include "internal/util/error.h"

namespace korvel::repository {

inline Status Done(const Result<pqxx::result>& r) {
  if (!r) return Fail(r.error());
  return {};
}

inline Status DoneOne(const Result<int64_t>& affected) {
  if (!affected) return Fail(affected.error());
  if (*affected == 0) return Fail(NotFoundError());
  return {};
}

// A statement over several rows, of which `wanted` distinct ones must change.
inline Status DoneAll(const Result<int64_t>& affected, size_t wanted) {
  if (!affected) return Fail(affected.error());
  if (*affected < static_cast<int64_t>(wanted)) return Fail(NotFoundError());
  return {};
}

}  // namespace korvel::repository
