#pragma once

// The SQL side of a record's field table (see internal/util/fields.h): the column list, the row
// reader, the statement parameters and the full INSERT and UPDATE of every column.
//
//   db::ColumnList<Category>()      "id, organization_id, name, ..." in table order
//   db::ReadRow<Category>(row)      Result<Category>; fails on a missing column or on a value
//                                   that cannot be read as its member type
//   db::InsertSql<Category>()       "INSERT INTO categories (...) VALUES ($1, ...) RETURNING ..."
//                                   (a jsonb column is written COALESCE($n::jsonb, '{}'::jsonb)
//                                   so that an absent value takes the column default)
//   db::InsertWhereSql<Order>(cond) the same as INSERT ... SELECT ... WHERE cond: no row is
//                                   written (none returned) when cond does not hold
//   db::InsertParams(category)      the parameters of InsertSql, in column order
//   db::UpdateSql<Category>()       "UPDATE categories SET c2 = $2, ... WHERE id = $1" (the first
//                                   column is the key; a jsonb column is cast with ::jsonb)
//   db::UpdateParams(category)      the parameters of UpdateSql
//   db::InsertRowsSql<OrderItem>()  many rows in one statement: "INSERT INTO order_items (...)
//                                   SELECT ... FROM jsonb_to_recordset($1::jsonb) AS x(...)
//                                   ORDER BY pos RETURNING ...", the rows as one JSON array
//   db::InsertRowsParam(items)      that array: each record's columns by name, with the text
//                                   its own parameter would carry, and its position "pos"
//
// SQL null reads as the member's zero value (nullopt, "", 0, false, the nil UUID, the zero time;
// {} or [] for a jsonb column; the record's default for a text enumeration, util/text_enum.h);
// a non-null value that does not parse is an error ("column price: cannot read \"abc\" as a
// number", "column role: unknown value \"owner\""), never a silent zero.

#include <concepts>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "internal/db/postgres.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"

namespace korvel::db {

// A jsonb column type of the records (entities::Metadata, Permissions, Modifiers).
template <class T>
concept JsonColumnType = requires(const T& value, const pqxx::field& f) {
  T::Scan(f);
  T::Empty();
  value.ToParam();
  value.ToJson();
};

// The plain member types db::ReadValue reads.
template <class T>
concept ColumnValue = std::is_same_v<T, std::string> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, int> || std::is_same_v<T, double> || std::is_same_v<T, bool> ||
    std::is_same_v<T, util::Uuid> || std::is_same_v<T, util::Time>;

// Reads one column value into `out` by the rules above.
template <class T>
Status ReadColumn(const pqxx::field& field, T& out) {
  if constexpr (fields::IsOptional<T>::value) {
    if (field.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type value{};
    if (auto read = ReadColumn(field, value); !read) return read;
    out = std::move(value);
    return {};
  } else if constexpr (JsonColumnType<T>) {
    auto scanned = T::Scan(field);
    if (!scanned) return Fail(Wrap(std::string("column ") + field.name(), scanned.error()));
    out = std::move(*scanned);
    return {};
  } else if constexpr (util::TextEnum<T>) {
    // A role or status column: SQL null keeps the record's default value; a text that names no
    // value fails the read.
    if (field.is_null()) return {};
    auto text = ReadValue<std::string>(field);
    if (!text) return Fail(text.error());
    auto value = util::ParseText<T>(*text);
    if (!value) {
      return Fail(std::string("column ") + field.name() + ": unknown value \"" + *text + "\"");
    }
    out = *value;
    return {};
  } else if constexpr (ColumnValue<T>) {
    auto value = ReadValue<T>(field);
    if (!value) return Fail(value.error());
    out = std::move(*value);
    return {};
  } else {
    // A JSON-only field of the table (a relation shown in the reply) is never read.
    return Fail(std::string("column ") + field.name() + ": no reader for this member");
  }
}

// The record's columns, comma-separated, in table order.
template <class Table>
std::string ColumnList(const Table& table) {
  std::string out;
  fields::ForEach(table, [&](const auto& field) {
    if (!field.InTable()) return;
    if (!out.empty()) out += ", ";
    out += field.column;
  });
  return out;
}
template <fields::HasFields R>
std::string ColumnList() {
  return ColumnList(R::Fields());
}
// The same, each column qualified by a table alias: ColumnList<Product>("p") gives "p.id, ...".
template <fields::HasFields R>
std::string ColumnList(std::string_view alias) {
  std::string out;
  fields::ForEach(R::Fields(), [&](const auto& field) {
    if (!field.InTable()) return;
    if (!out.empty()) out += ", ";
    out.append(alias).append(".").append(field.column);
  });
  return out;
}
// The number of columns ColumnList<R>() names.
template <fields::HasFields R>
int ColumnCount() {
  int n = 0;
  fields::ForEach(R::Fields(), [&](const auto& field) { n += field.InTable() ? 1 : 0; });
  return n;
}

namespace detail {

// Reads the table's columns into a record, each from the cell `cell(field)` gives.
template <class R, class Table, class Cell>
Result<R> ReadFields(const Table& table, Cell cell) {
  try {
    R record;
    Status status;
    fields::ForEach(table, [&](const auto& field) {
      if (!status || !field.InTable()) return;
      status = ReadColumn(cell(field), record.*field.member);
    });
    if (!status) return Fail(status.error());
    return record;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of ") + R::TableName() + ": " + e.what());
  }
}

}  // namespace detail

// Reads every column of the table by name.
template <class R, class Table>
Result<R> ReadRow(const pqxx::row& row, const Table& table) {
  return detail::ReadFields<R>(table,
                               [&](const auto& field) { return row[std::string(field.column)]; });
}
template <fields::HasFields R>
Result<R> ReadRow(const pqxx::row& row) {
  return ReadRow<R>(row, R::Fields());
}

// Reads the table's columns by position, in table order from column `first` on: the rows of a
// join that selects ColumnList<A>("a"), ColumnList<B>("b"), where names repeat across tables.
template <fields::HasFields R>
Result<R> ReadRowAt(const pqxx::row& row, int first) {
  int column = first;
  return detail::ReadFields<R>(R::Fields(), [&](const auto&) { return row[column++]; });
}

// Every row of a result read through `table`, or the first failure.
template <class R, class Table>
Result<std::vector<R>> ReadRows(const pqxx::result& rows, const Table& table) {
  std::vector<R> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto record = ReadRow<R>(row, table);
    if (!record) return Fail(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}
// The same for a statement's outcome, passing its failure on.
template <class R, class Table>
Result<std::vector<R>> ReadRows(const Result<pqxx::result>& rows, const Table& table) {
  if (!rows) return Fail(rows.error());
  return ReadRows<R>(*rows, table);
}
// Every row of a result as a record of its own table.
template <fields::HasFields R>
Result<std::vector<R>> ReadRows(const pqxx::result& rows) {
  return ReadRows<R>(rows, R::Fields());
}
template <fields::HasFields R>
Result<std::vector<R>> ReadRows(const Result<pqxx::result>& rows) {
  return ReadRows<R>(rows, R::Fields());
}
// The first row of a statement's outcome as a record.
template <fields::HasFields R>
Result<R> ReadOne(const Result<pqxx::row>& row) {
  if (!row) return Fail(row.error());
  return ReadRow<R>(*row);
}

// The first column of a statement's single row (a count, an EXISTS), read strictly.
template <class T>
Result<T> ReadScalar(const Result<pqxx::row>& row) {
  if (!row) return Fail(row.error());
  return ReadValue<T>((*row)[0]);
}

namespace detail {

enum class JsonWrite { kInsert, kUpdate };

template <class T>
void AddParam(Params& params, const T& value, JsonWrite mode) {
  if constexpr (JsonColumnType<T>) {
    // On insert an absent value is SQL NULL, so that COALESCE gives the column default; on
    // update it is stored as the JSON document null.
    if (mode == JsonWrite::kInsert) {
      params.Add(value.ToParam());
    } else {
      params.Add(value.ToJson());
    }
  } else if constexpr (fields::IsOptional<T>::value &&
                       !std::is_same_v<T, std::optional<std::string>> &&
                       !std::is_same_v<T, std::optional<util::Uuid>> &&
                       !std::is_same_v<T, std::optional<util::Time>>) {
    if (value) {
      params.Add(*value);
    } else {
      params.Add(nullptr);
    }
  } else if constexpr (util::TextEnum<T>) {
    params.Add(ToText(value));
  } else if constexpr (requires { params.Add(value); }) {
    params.Add(value);
  } else {
    // Only reached by a column whose member type has no parameter form: a table mistake.
    throw std::logic_error("a column of this member type cannot be a statement parameter");
  }
}

template <class R, class Table>
Params ColumnParams(const R& record, const Table& table, JsonWrite mode) {
  Params params;
  fields::ForEach(table, [&](const auto& field) {
    if (field.InTable()) AddParam(params, record.*field.member, mode);
  });
  return params;
}

}  // namespace detail

namespace detail {

// "$1, $2, COALESCE($3::jsonb, '{}'::jsonb), ...": the values of InsertSql, in column order.
template <class Table>
std::string InsertValues(const Table& table) {
  std::string values;
  int n = 0;
  fields::ForEach(table, [&](const auto& field) {
    if (!field.InTable()) return;
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    if (n > 0) values += ", ";
    // Appended, not "$" + text: GCC 12 warns falsely on that form (-Wstringop-overflow).
    std::string placeholder = "$";
    placeholder += std::to_string(++n);
    if constexpr (JsonColumnType<M>) {
      values += "COALESCE(" + placeholder + "::jsonb, '" + M::Empty().ToJson() + "'::jsonb)";
    } else {
      values += placeholder;
    }
  });
  return values;
}

}  // namespace detail

template <class Table>
std::string InsertSql(std::string_view table_name, const Table& table) {
  const std::string columns = ColumnList(table);
  return "INSERT INTO " + std::string(table_name) + " (" + columns + ") VALUES (" +
         detail::InsertValues(table) + ") RETURNING " + columns;
}
template <fields::HasFields R>
std::string InsertSql() {
  return InsertSql(R::TableName(), R::Fields());
}

// As InsertSql, inserting the row only when `condition` holds (it may name the parameters):
// "INSERT INTO t (...) SELECT $1, ... WHERE condition RETURNING ...". No row comes back when
// it does not.
template <fields::HasFields R>
std::string InsertWhereSql(std::string_view condition) {
  const std::string columns = ColumnList<R>();
  return "INSERT INTO " + std::string(R::TableName()) + " (" + columns + ") SELECT " +
         detail::InsertValues(R::Fields()) + " WHERE " + std::string(condition) + " RETURNING " +
         columns;
}

template <class Table>
std::string UpdateSql(std::string_view table_name, const Table& table) {
  std::string key;
  std::string sets;
  int n = 0;
  fields::ForEach(table, [&](const auto& field) {
    if (!field.InTable()) return;
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    // Appended, not "$" + text: GCC 12 warns falsely on that form (-Wstringop-overflow).
    std::string placeholder = "$";
    placeholder += std::to_string(++n);
    if (n == 1) {
      key = std::string(field.column) + " = " + placeholder;
      return;
    }
    if (!sets.empty()) sets += ", ";
    sets += std::string(field.column) + " = " + placeholder;
    if constexpr (JsonColumnType<M>) sets += "::jsonb";
  });
  return "UPDATE " + std::string(table_name) + " SET " + sets + " WHERE " + key;
}
template <fields::HasFields R>
std::string UpdateSql() {
  return UpdateSql(R::TableName(), R::Fields());
}

namespace detail {

// The type a column's value is read as from a JSON row of InsertRowsSql; the table's own
// column type takes it on assignment.
template <class M>
std::string_view RowType() {
  if constexpr (fields::IsOptional<M>::value) {
    return RowType<typename M::value_type>();
  } else if constexpr (JsonColumnType<M>) {
    return "jsonb";
  } else if constexpr (std::is_same_v<M, std::string> || util::TextEnum<M>) {
    return "text";
  } else if constexpr (std::is_same_v<M, int64_t> || std::is_same_v<M, int>) {
    return "bigint";
  } else if constexpr (std::is_same_v<M, double>) {
    return "numeric";
  } else if constexpr (std::is_same_v<M, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<M, util::Uuid>) {
    return "uuid";
  } else if constexpr (std::is_same_v<M, util::Time>) {
    return "timestamptz";
  } else {
    static_assert(sizeof(M) == 0, "a column of this member type has no row type");
  }
}

}  // namespace detail

template <class Table>
std::string InsertRowsSql(std::string_view table_name, const Table& table) {
  std::string values;
  std::string types = "pos bigint";
  fields::ForEach(table, [&](const auto& field) {
    if (!field.InTable()) return;
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    const std::string column(field.column);
    if (!values.empty()) values += ", ";
    if constexpr (JsonColumnType<M>) {
      values += "COALESCE(x." + column + ", '" + M::Empty().ToJson() + "'::jsonb)";
    } else {
      values += "x." + column;
    }
    types += ", " + column + " " + std::string(detail::RowType<M>());
  });
  const std::string columns = ColumnList(table);
  return "INSERT INTO " + std::string(table_name) + " (" + columns + ") SELECT " + values +
         " FROM jsonb_to_recordset($1::jsonb) AS x(" + types + ") ORDER BY x.pos RETURNING " +
         columns;
}
template <fields::HasFields R>
std::string InsertRowsSql() {
  return InsertRowsSql(R::TableName(), R::Fields());
}

// A jsonb column travels as its JSON value (null when absent, which takes the column default);
// every other column as a JSON string of the text its parameter carries, which the column's
// type reads as it would read the parameter.
template <fields::HasFields R>
nlohmann::ordered_json InsertRowsParam(const std::vector<R>& records) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (size_t pos = 0; pos < records.size(); ++pos) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["pos"] = pos;
    fields::ForEach(R::Fields(), [&](const auto& field) {
      if (!field.InTable()) return;
      using M = typename std::remove_cvref_t<decltype(field)>::Member;
      const auto& value = records[pos].*field.member;
      const std::string column(field.column);
      if constexpr (JsonColumnType<M>) {
        row[column] = value.ToJsonValue();
      } else {
        Params one;
        detail::AddParam(one, value, detail::JsonWrite::kInsert);
        const auto& text = one.Values().front();
        row[column] = text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
      }
    });
    rows.push_back(std::move(row));
  }
  return rows;
}

template <fields::HasFields R>
Params InsertParams(const R& record) {
  return detail::ColumnParams(record, R::Fields(), detail::JsonWrite::kInsert);
}
template <fields::HasFields R>
Params UpdateParams(const R& record) {
  return detail::ColumnParams(record, R::Fields(), detail::JsonWrite::kUpdate);
}

}  // namespace korvel::db
