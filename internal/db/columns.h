#pragma once

// Column values of a result read strictly: SQL null gives the zero value, text that does not
// parse is an error naming the column, never a silent zero.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <pqxx/pqxx>
#include <string>

#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::db {

// One column value read strictly: SQL null gives the zero value; text that does not parse as
// T is an error naming the column. T is std::string, an integer type, double, bool, util::Uuid
// or util::Time.
template <class T>
Result<T> ReadValue(const pqxx::field& f);

// Column readers for the text results of pqxx. They read as ReadValue does and throw
// std::runtime_error on unreadable text (the row readers turn that into an error value).
std::string GetText(const pqxx::field& f);
std::optional<std::string> GetOptText(const pqxx::field& f);
int64_t GetInt(const pqxx::field& f);
double GetDouble(const pqxx::field& f);
bool GetBool(const pqxx::field& f);
util::Uuid GetUuid(const pqxx::field& f);
std::optional<util::Uuid> GetOptUuid(const pqxx::field& f);
util::Time GetTime(const pqxx::field& f);
std::optional<util::Time> GetOptTime(const pqxx::field& f);
// A jsonb column; SQL null gives `if_null`.
nlohmann::json GetJson(const pqxx::field& f, const nlohmann::json& if_null);

}  // namespace korvel::db
