/*
 * Sorts a caught exception by its dynamic type into an error with a kind, and cuts the server's
 * message down to what that error carries: the first line and, for a refused duplicate, the
 * constraint name.
 */
#include "internal/db/failure.h"

#include <cstring>
#include <pqxx/pqxx>

#include "internal/util/strings.h"

namespace korvel::db {

std::string FirstLine(std::string_view text) {
  std::string out(text.substr(0, text.find('\n')));
  return util::Trim(out);
}

// "duplicate key value violates unique constraint \"uq_users_email\"" -> uq_users_email
std::string ConstraintName(std::string_view message) {
  auto marker = message.find("constraint \"");
  if (marker == std::string_view::npos) return "";
  auto start = marker + std::strlen("constraint \"");
  auto end = message.find('"', start);
  if (end == std::string_view::npos) return "";
  return std::string(message.substr(start, end - start));
}

// Sets broken to true or leaves it alone, so the caller must start it at false.
Error TranslateFailure(const std::exception& e, bool& broken) {
  if (dynamic_cast<const pqxx::broken_connection*>(&e) != nullptr) {
    broken = true;
    return Error("database connection lost: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
  if (dynamic_cast<const pqxx::in_doubt_error*>(&e) != nullptr) {
    broken = true;
    return Error("transaction outcome unknown: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
  if (dynamic_cast<const pqxx::unique_violation*>(&e) != nullptr) {
    Error err(FirstLine(e.what()), ErrorKind::kUniqueViolation);
    // Searches the whole message, not just its first line; the name stays empty when no quoted
    // constraint is found.
    err.constraint = ConstraintName(e.what());
    return err;
  }
  return Error(FirstLine(e.what()));
}

}  // namespace korvel::db
