#include "internal/processor/file_processor.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "internal/contract/file.h"
#include "internal/processor/file_processor.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Recorded for an upload that came without a content type, so its record still has a MIME type.
constexpr const char* kDefaultMimeType = "application/octet-stream";

// Wall-clock time since the Unix epoch. The clock may tick more coarsely than a nanosecond, so two
// calls can give the same number; ReserveKey therefore checks each new key again.
int64_t UnixNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Presents an unpaged result in the shape of a page. Three files give total_count 3, limit 3 and
// total_pages 1; an empty list gives limit 0 and still total_pages 1.
models::ListFilesResponse WholeList(std::vector<entities::File> files) {
  models::ListFilesResponse out;
  out.files = std::move(files);
  // Counted from `out.files`, since `files` has been moved from by now.
  out.total_count = static_cast<int64_t>(out.files.size());
  out.page = 1;
  out.limit = out.total_count;
  out.total_pages = 1;
  return out;
}

}  // namespace

// For example, "docs/my menu.png" becomes "mymenu.png". A name that ends in a separator, such as
// "docs/", leaves "", which UploadFile refuses. Other whitespace, such as a tab, stays.
std::string StoredFileName(std::string_view filename) {
  size_t separator = filename.find_last_of("/\\");
  std::string_view base =
      separator == std::string_view::npos ? filename : filename.substr(separator + 1);
  std::string out;
  out.reserve(base.size());
  std::copy_if(base.begin(), base.end(), std::back_inserter(out), [](char c) { return c != ' '; });
  return out;
}

std::string ObjectKey(const util::Uuid& organization_id, std::string_view stored_name) {
  return "/public/" + organization_id.ToString() + "_" + std::string(stored_name);
}

// For example, "/public/x_menu.pdf" with 42 becomes "/public/x_menu_42.pdf", so the extension
// survives the suffix.
std::string CollisionKey(std::string_view key, int64_t unix_nanos) {
  size_t last_element = key.rfind('/');
  size_t start = last_element == std::string_view::npos ? 0 : last_element + 1;
  size_t dot = key.rfind('.');
  // A dot before the last element belongs to a directory: in "/a.b/c" the dot is at 2 and the
  // element starts at 5, so the suffix goes to the end, "/a.b/c_42". Setting `dot` to the size
  // also keeps the last substr in range, as it would throw for npos.
  if (dot == std::string_view::npos || dot < start) dot = key.size();
  return std::string(key.substr(0, dot)) + "_" + std::to_string(unix_nanos) +
         std::string(key.substr(dot));
}

bool IsKnownFileType(std::string_view file_type) {
  return std::ranges::find(contract::kFileTypes, file_type) != std::end(contract::kFileTypes);
}

class FileProcessorImpl final : public FileProcessor {
 public:
  // `client` is null when the object store could not be set up at start: uploads are then
  // refused, the other operations work.
  FileProcessorImpl(const repository::FileRepository& files, const client::FileClient* client,
                    db::Database& database)
      : files_(files), client_(client), db_(database) {}

  Result<models::FileResponse> UploadFile(const models::UploadedFile& file,
                                          const models::UploadFileRequest& req,
                                          const util::Uuid& organization_id,
                                          const util::Uuid& user_id) const override {
    if (client_ == nullptr) return Fail("file storage is not configured");
    if (file.Size() == 0) return Fail("file cannot be empty");
    if (file.Size() > kMaxFileSize) return Fail("file size exceeds maximum limit of 10MB");
    if (!IsKnownFileType(req.file_type)) return Fail("invalid file type: " + req.file_type);
    const std::string stored_name = StoredFileName(file.filename);
    if (stored_name.empty()) return Fail("invalid file name: " + file.filename);
    const bool is_public = req.is_public.value_or(true);

    // The record is written first and the object second, in one transaction: a failed put
    // rolls the record back, and a record that cannot be saved leaves no object behind. Only
    // the commit can fail after the put; the object is then taken back out of the store.
    std::optional<std::string> put_key;
    auto stored = db_.InTransaction([&](db::Tx& tx) -> Result<entities::File> {
      KORVEL_TRY(std::string key, ReserveKey(tx, ObjectKey(organization_id, stored_name)));
      entities::File record;
      record.organization_id = organization_id;
      record.user_id = user_id;
      record.file_name = key;
      record.original_name = file.filename;
      record.file_url = client_->GetPublicURL(key);
      record.file_size = file.Size();
      record.mime_type = file.content_type.empty() ? kDefaultMimeType : file.content_type;
      record.file_type = req.file_type;
      record.upload_path = key;
      record.is_public = is_public;
      KORVEL_CHECK_WRAP(files_.Create(tx, record), "failed to save file metadata");
      KORVEL_CHECK_WRAP(client_->UploadFile(key, file.content, is_public, record.mime_type),
                        "failed to upload file to storage");
      put_key = key;
      return record;
    });
    // The answer stays the failure of the upload itself, whatever the removal gives.
    if (!stored && put_key) (void)client_->DeleteFile(*put_key);
    return stored;
  }

  Result<models::FileResponse> GetFileByID(const util::Uuid& organization_id,
                                           const util::Uuid& id) const override {
    KORVEL_TRY_WRAP(entities::File file, files_.GetByID(db_, organization_id, id),
                    "failed to get file");
    return file;
  }

  Result<models::FileResponse> UpdateFile(const util::Uuid& organization_id, const util::Uuid& id,
                                          const models::UpdateFileRequest& req) const override {
    // The row is locked between read and write so that concurrent updates of different keys
    // both survive, and so that the object's access follows the record's flag in the order the
    // updates commit. A new flag is written to the record first and to the store second, in the
    // record's transaction: a store that refuses rolls the record back. Only the commit can fail
    // after the store agreed; the object then gets its old access back.
    std::optional<entities::File> changed_access;
    auto updated = db_.InTransaction([&](db::Tx& tx) -> Result<entities::File> {
      KORVEL_TRY_WRAP(entities::File file, files_.GetByIDForUpdate(tx, organization_id, id),
                      "failed to get file");
      const bool access_changes = req.is_public && *req.is_public != file.is_public;
      if (access_changes && client_ == nullptr) return Fail("file storage is not configured");
      if (req.is_public) file.is_public = *req.is_public;
      if (req.metadata) file.metadata = entities::Metadata(*req.metadata);
      KORVEL_CHECK_WRAP(files_.Update(tx, file), "failed to update file");
      if (access_changes) {
        KORVEL_CHECK_WRAP(client_->SetAccess(file.upload_path, file.is_public, file.mime_type),
                          "failed to update file access in storage");
        changed_access = file;
      }
      return file;
    });
    // The answer stays the failure of the update itself, whatever the store says to the undo.
    if (!updated && changed_access) {
      (void)client_->SetAccess(changed_access->upload_path, !changed_access->is_public,
                               changed_access->mime_type);
    }
    return updated;
  }

  Result<models::ListFilesResponse> GetFileByOrganizationID(
      const util::Uuid& organization_id) const override {
    KORVEL_TRY_WRAP(auto files, files_.GetByOrganizationID(db_, organization_id),
                    "failed to get files by organization");
    return WholeList(std::move(files));
  }

  Result<models::ListFilesResponse> GetFileByUserID(const util::Uuid& organization_id,
                                                    const util::Uuid& user_id) const override {
    KORVEL_TRY_WRAP(auto files, files_.GetByUserID(db_, organization_id, user_id),
                    "failed to get files by user");
    return WholeList(std::move(files));
  }

  Result<models::ListFilesResponse> ListFiles(const models::ListFilesRequest& req) const override {
    binding::Paging paging{req.page, req.limit};
    KORVEL_TRY_WRAP(repository::FilePage page,
                    files_.List(db_, req.filters, paging.limit, paging.Offset()),
                    "failed to list files");
    models::ListFilesResponse out;
    out.files = std::move(page.files);
    out.total_count = page.total;
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(page.total, req.limit);
    return out;
  }

 private:
  // Picks a free key, starting from `key`, inside the upload's transaction.
  Result<std::string> ReserveKey(db::Executor& ex, std::string key) const {
    while (true) {
      // The lock serialises uploads that arrive at the same key; the later one sees the earlier
      // one's record once it commits and moves on to a new key.
      KORVEL_CHECK_WRAP(files_.LockFileName(ex, key), "failed to check filename uniqueness");
      KORVEL_TRY_WRAP(bool taken, files_.ExistsByFileName(ex, key),
                      "failed to check filename uniqueness");
      if (!taken) return key;
      key = CollisionKey(key, UnixNanos());
    }
  }

  const repository::FileRepository& files_;
  const client::FileClient* client_;
  db::Database& db_;
};

std::unique_ptr<FileProcessor> NewFileProcessor(const repository::FileRepository& files,
                                                const client::FileClient* client,
                                                db::Database& database) {
  return std::make_unique<FileProcessorImpl>(files, client, database);
}

}  // namespace korvel::processor
