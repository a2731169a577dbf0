#pragma once

// The database's failures as the service's errors: a lost connection or an unknown
// transaction outcome is kUnavailable, a unique index that refused a write kUniqueViolation
// with the index's name, anything else a plain error with the server's first line.

#include <exception>
#include <string>
#include <string_view>

#include "internal/util/error.h"

namespace korvel::db {

// The first line of a server message, trimmed.
std::string FirstLine(std::string_view text);

// "duplicate key value violates unique constraint \"uq_users_email\"" -> uq_users_email
std::string ConstraintName(std::string_view message);

// The error of a failed statement or transaction; `broken` is set when the connection can
// carry nothing more.
Error TranslateFailure(const std::exception& e, bool& broken);

}  // namespace korvel::db
