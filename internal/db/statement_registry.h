#pragma once

// Every statement name stands for one SQL text in the whole process: the pool claims a name
// with its text before it first prepares it anywhere.

#include <string_view>

#include "internal/db/statement.h"
#include "internal/util/error.h"

namespace korvel::db {

// The error of a name already claimed for another text.
Error StatementNameReused(std::string_view name);

// Claims the statement's name for its text; fails when the name stands for other SQL.
Status ClaimStatementName(const Statement& stmt);

}  // namespace korvel::db
