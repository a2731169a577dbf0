#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/error.h"

namespace korvel::app {

// The objects a schema run created: "table orders", "index idx_orders_outlet_id",
// "column orders.note" (a column added to a table that existed before), ...
struct SchemaChanges {
  std::vector<std::string> created;
  // The warnings the statements raised, one message each ("WARNING:  ...").
  std::vector<std::string> warnings;
};

// Applies `schema` to the database of `dsn` in one transaction, serialised against other runs
// by an advisory lock. The file's own BEGIN/COMMIT lines (there for psql) are left out so
// that everything, statements appended after them included, runs in that one transaction.
Result<SchemaChanges> ApplySchema(const std::string& dsn, std::string_view schema);

// The statements of `schema` without lines that only begin or end a transaction.
std::string WithoutTransactionControl(std::string_view schema);

// `korvel-pos migrate`: applies the built-in schema to the database of the ENV_MODE
// configuration and prints what it created. Returns 0 on success, 1 with a message on `err`.
int RunMigrate(std::ostream& out, std::ostream& err);

}  // namespace korvel::app
