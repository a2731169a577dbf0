#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>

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

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, organization_id, user_id, file_name, original_name, file_url, file_size, mime_type,
  //   file_type, upload_path, is_public, metadata, created_at, updated_at
  static constexpr const char* kColumns =
      "id, organization_id, user_id, file_name, original_name, file_url, file_size, mime_type, "
      "file_type, upload_path, is_public, metadata, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<File> FromRow(const pqxx::row& row);

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
