#include "internal/db/statement_registry.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace korvel::db {

Error StatementNameReused(std::string_view name) {
  return Error("prepared statement name \"" + std::string(name) +
               "\" is already used for other SQL");
}

// Every statement name stands for one SQL text in the whole process; a second text under the
// same name would silently run the first one on connections that prepared it already.
Status ClaimStatementName(const Statement& stmt) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::string> claimed;
  std::lock_guard lock(mu);
  auto [it, inserted] = claimed.emplace(std::string(stmt.name), std::string(stmt.sql));
  if (!inserted && it->second != stmt.sql) return Fail(StatementNameReused(stmt.name));
  return {};
}

}  // namespace korvel::db
