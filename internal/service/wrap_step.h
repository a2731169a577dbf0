#pragma once

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/util/error.h"

namespace korvel::service {

// A refusal (a code answered with its own status) passes as it is; any other failure names the
// step that failed ("failed to create tag: ...").
template <class T>
Result<T> WrapStep(const char* step, Result<T> result) {
  if (!result && !constants::IsRefusal(result.error().code)) {
    return Fail(Wrap(step, std::move(result.error())));
  }
  return result;
}

}  // namespace korvel::service
