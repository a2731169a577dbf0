/*
 * Copies file rows field by field into replies, with metadata as the one conditional field. The
 * list form goes through the single-row function, so the metadata rule holds there too.
 */
#include "internal/mappers/file_mapper.h"

namespace korvel::mappers {

models::FileResponse FileEntityToResponse(const entities::File& file) {
  models::FileResponse out;
  out.id = file.id;
  out.organization_id = file.organization_id;
  out.user_id = file.user_id;
  out.file_name = file.file_name;
  out.original_name = file.original_name;
  out.file_url = file.file_url;
  out.file_size = file.file_size;
  out.mime_type = file.mime_type;
  out.file_type = file.file_type;
  out.upload_path = file.upload_path;
  out.is_public = file.is_public;
  // An absent or empty metadata object is left out of the reply.
  if (const auto& metadata = file.metadata.Value(); metadata && !metadata->empty()) {
    // The condition tests for presence before it calls empty(), so this dereference has a value.
    out.metadata = *metadata;
  }
  out.created_at = file.created_at;
  out.updated_at = file.updated_at;
  return out;
}

std::vector<models::FileResponse> FileEntitiesToResponses(
    const std::vector<entities::File>& files) {
  std::vector<models::FileResponse> out;
  // The final size is known, so the loop appends without reallocating.
  out.reserve(files.size());
  for (const auto& file : files) out.push_back(FileEntityToResponse(file));
  return out;
}

}  // namespace korvel::mappers
