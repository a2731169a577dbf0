/*
 * Writes files and their paged list as JSON, and reads the body of a file update. The list reuses
 * the single-file form for its entries, so a key added there shows up in both replies.
 */
#include "internal/contract/file.h"

#include <utility>

#include "internal/util/binding.h"

namespace korvel::contract {

Json FileResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["user_id"] = user_id.ToString();
  out["file_name"] = file_name;
  out["original_name"] = original_name;
  out["file_url"] = file_url;
  out["file_size"] = file_size;
  out["mime_type"] = mime_type;
  out["file_type"] = file_type;
  out["upload_path"] = upload_path;
  out["is_public"] = is_public;
  // The presence test comes first because the other two dereference the value. Null, {} and [] all
  // drop the key, while {"a":1} is written.
  if (metadata && !metadata->is_null() && !metadata->empty()) out["metadata"] = Json(*metadata);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json ListFilesResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& f : files) list.push_back(f.ToJson());
  out["files"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<UpdateFileRequest> BindUpdateFileRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateFileRequest req;
  binding::ObjectReader r(*object);
  r.Bool("is_public", req.is_public).Object("metadata", req.metadata);
  // Checked before returning, so a request whose reading failed never reaches the caller.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
