#include "internal/entities/file.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<File> File::FromRow(const pqxx::row& row) {
  try {
    File r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.user_id = db::GetUuid(row["user_id"]);
    r.file_name = db::GetText(row["file_name"]);
    r.original_name = db::GetText(row["original_name"]);
    r.file_url = db::GetText(row["file_url"]);
    r.file_size = db::GetInt(row["file_size"]);
    r.mime_type = db::GetText(row["mime_type"]);
    r.file_type = db::GetText(row["file_type"]);
    r.upload_path = db::GetText(row["upload_path"]);
    r.is_public = db::GetBool(row["is_public"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of files: ") + e.what());
  }
}

void File::ApplyInsertDefaults() {}

}  // namespace korvel::entities
