#pragma once

#include <string>
#include <utility>

#include "internal/util/error.h"

namespace korvel::validator {

// The one way a validator refuses a request: the message is the reason shown to the client,
// `code` the error code of the reply. Every validator uses this instead of its own helper.
inline std::unexpected<Error> Refuse(std::string message, const char* code) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = code;
  return std::unexpected<Error>(std::move(err));
}

}  // namespace korvel::validator
