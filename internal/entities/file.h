#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// Metadata of an uploaded object. Its id comes from the column default, so the record has
// no creation hook: the insert leaves id to the database (RETURNING reads it back) and
// writes created_at and updated_at itself. `metadata` has no default; an absent value is
// stored as the JSON document null (bind metadata.ToJson()).
struct File {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid user_id;
  std::string file_name;
  std::string original_name;
  std::string file_url;
  int64_t file_size = 0;
  std::string mime_type;
  std::string file_type;
  std::string upload_path;
  bool is_public = false;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;

  static constexpr const char* TableName() { return "files"; }
  // The columns in table order, and the reply's keys (see internal/util/fields.h): an absent
  // or empty metadata object is left out of the reply.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &File::id),
        fields::Both("organization_id", &File::organization_id),
        fields::Both("user_id", &File::user_id),
        fields::Both("file_name", &File::file_name),
        fields::Both("original_name", &File::original_name),
        fields::Both("file_url", &File::file_url),
        fields::Both("file_size", &File::file_size),
        fields::Both("mime_type", &File::mime_type),
        fields::Both("file_type", &File::file_type),
        fields::Both("upload_path", &File::upload_path),
        fields::Both("is_public", &File::is_public),
        fields::Both("metadata", &File::metadata).OmitEmpty(),
        fields::Both("created_at", &File::created_at),
        fields::Both("updated_at", &File::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<File> FromRow(const pqxx::row& row);

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

// The conditions of a file list, joined by AND; each narrows the list only when given (an
// empty file type counts as not given).
struct FileFilters {
  std::optional<util::Uuid> organization_id;
  std::optional<util::Uuid> user_id;
  std::optional<std::string> file_type;
  std::optional<bool> is_public;
};

inline const std::string File::kColumns = db::ColumnList<File>();

inline Result<File> File::FromRow(const pqxx::row& row) { return db::ReadRow<File>(row); }

}  // namespace korvel::entities
