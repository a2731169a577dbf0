#pragma once

// What the database runs: a named SQL text and its positional parameters in text form. The
// pool prepares a statement once per connection (internal/db/postgres.h); records give the
// parameters of their columns (internal/db/records.h).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::db {

// A named SQL statement, prepared once per pooled connection on first use.
struct Statement {
  std::string_view name;
  std::string_view sql;
  // Planned for its own values at every run instead of prepared: for the heavy report reads,
  // whose best plan depends on the range they are given (a month or a year of orders). A plan
  // cached by the connection is planned for no values in particular after a few runs, and is
  // serial and several times slower than the plan for the actual range.
  bool plan_each_run = false;
};

// A statement whose SQL is put together once at start, e.g. from a record's column list
// (db/records.h). It converts to Statement wherever one is taken.
struct ComposedStatement {
  std::string name;
  std::string sql;
  operator Statement() const { return Statement{name, sql}; }  // NOLINT: meant to be implicit
};

// Positional parameters ($1, $2, ...) in text form; std::nullopt binds SQL NULL.
class Params {
 public:
  Params() = default;
  template <class... Args>
  static Params Of(const Args&... args) {
    Params p;
    (p.Add(args), ...);
    return p;
  }

  Params& Add(std::nullptr_t);
  Params& Add(std::string value);
  Params& Add(std::string_view value) { return Add(std::string(value)); }
  Params& Add(const char* value) { return Add(std::string(value)); }
  Params& Add(const std::optional<std::string>& value);
  Params& Add(int64_t value);
  Params& Add(int value) { return Add(static_cast<int64_t>(value)); }
  Params& Add(double value);
  Params& Add(bool value);
  Params& Add(const util::Uuid& value);
  Params& Add(const std::optional<util::Uuid>& value);
  Params& Add(util::Time value);
  Params& Add(const std::optional<util::Time>& value);
  Params& Add(const nlohmann::json& value);
  Params& Add(const nlohmann::ordered_json& value);
  Params& Add(const std::vector<util::Uuid>& values);  // a uuid[] array literal

  const std::vector<std::optional<std::string>>& Values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
};

}  // namespace korvel::db
