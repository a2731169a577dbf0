#pragma once

#include <string_view>

namespace korvel::db {

// The text of db/schema.sql, built into the binary when it is compiled.
std::string_view EmbeddedSchema();

}  // namespace korvel::db
