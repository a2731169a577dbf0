// The upload's record and object are written together, so are the record's flag and the
// object's access on update; the filtered file page that no route reaches, and the file
// statements no route uses, on a real database with a stand-in store.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/client/s3_client.h"
#include "internal/processor/file_processor.h"
#include "internal/repository/file_repository.h"
#include "internal/service/file_service.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

// Records every put and access change; fails them when told to.
class RecordingStore final : public client::FileClient {
 public:
  // The call is recorded before the failure switch is looked at, so Puts() lists attempts, refused
  // ones included. The bytes are copied because a string_view does not own what it points at and
  // the tests read them after the upload has returned.
  Result<std::string> UploadFile(const std::string& key, std::string_view bytes, bool is_public,
                                 const std::string& content_type) const override {
    std::lock_guard lock(mu_);
    puts_.push_back({key, std::string(bytes), is_public, content_type});
    if (fail_) return Fail("connection refused");
    return GetPublicURL(key);
  }
  // A refused change is recorded too, which lets a test see that the store was asked even though
  // the update failed.
  Status SetAccess(const std::string& key, bool is_public,
                   const std::string& content_type) const override {
    std::lock_guard lock(mu_);
    accesses_.push_back({key, "", is_public, content_type});
    if (fail_access_) return Fail("AccessDenied");
    return {};
  }
  // Keys begin with a slash, so none is added between the bucket and the key. An empty key gives
  // an empty address instead of one that points at the bucket.
  std::string GetPublicURL(const std::string& key) const override {
    return key.empty() ? "" : "https://cdn.example.com/bucket" + key;
  }
  Status DeleteFile(const std::string& key) const override {
    std::lock_guard lock(mu_);
    deletes_.push_back(key);
    return {};
  }
  // Returns a copy made under the lock, as do Puts() and Accesses(), so a test can index the
  // result while later calls go on adding to the store's own list.
  std::vector<std::string> Deletes() const {
    std::lock_guard lock(mu_);
    return deletes_;
  }

  // One recorded call. Puts and access changes share the type, so the tests read key, flag and
  // content type the same way for both.
  struct Put {
    std::string key;
    std::string bytes;
    bool is_public;
    std::string content_type;
  };
  std::vector<Put> Puts() const {
    std::lock_guard lock(mu_);
    return puts_;
  }
  // The SetAccess calls, bytes left empty.
  std::vector<Put> Accesses() const {
    std::lock_guard lock(mu_);
    return accesses_;
  }
  // There is no way to switch this off again, so uploads that should succeed have to come before
  // it in a test. FailAccessChanges takes a flag because its test turns refusal on and off.
  void FailEveryPut() { fail_ = true; }
  void FailAccessChanges(bool fail) { fail_access_ = fail; }

 private:
  // The client interface declares its operations const, so the lock and the lists must be mutable
  // for the overrides to record anything.
  mutable std::mutex mu_;
  mutable std::vector<Put> puts_;
  mutable std::vector<Put> accesses_;
  mutable std::vector<std::string> deletes_;
  bool fail_ = false;
  bool fail_access_ = false;
};

// Runs the real service, processor and repository against a test database, with the recording
// store in place of the object store. The organization and user are random ids without rows of
// their own, which also keeps each test's files apart from those of other organizations.
class FileProcessorTest : public ::testing::Test {
 protected:
  // A missing is_public is passed on as missing, not as false. The user is a pointer, with null
  // meaning user_, because a default argument cannot name a non-static member.
  Result<contract::FileResponse> Upload(const std::string& name, const std::string& bytes,
                                        std::optional<bool> is_public = std::nullopt,
                                        const std::string& type = "image",
                                        const std::string& content_type = "image/png",
                                        const util::Uuid* user = nullptr) {
    contract::UploadedFile file{name, content_type, bytes};
    contract::UploadFileRequest req{type, is_public, std::nullopt};
    return service_->UploadFile(file, req, org_, user ? *user : user_);
  }
  // Counts the files of org_ alone; uploads made for another organization do not show here.
  int64_t Records() {
    return db_.Count("SELECT count(*) FROM files WHERE organization_id = '" + org_.ToString() +
                     "'");
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::FileRepository> repo_ = repository::NewFileRepository();
  RecordingStore store_;
  // Members are built in the order they are declared, and this one takes the repository, the store
  // and the database, so those three must stay above it, and the service below. Destruction runs
  // the other way round, so the users go before what they use.
  const std::unique_ptr<processor::FileProcessor> processor_ =
      processor::NewFileProcessor(*repo_, &store_, db_.Db());
  const std::unique_ptr<service::FileService> service_ = service::NewFileService(*processor_);
  util::Uuid org_ = util::Uuid::NewV4();
  util::Uuid user_ = util::Uuid::NewV4();
};

TEST_F(FileProcessorTest, RecordAndObjectAreWrittenTogether) {
  auto stored = Upload("a b.png", "bytes", false);
  ASSERT_TRUE(stored) << stored.error().message;
  // The key is the organization id and the file name with its space removed: "a b.png" ends in
  // "_ab.png". It has no random part, so the test can work it out.
  const std::string key = "/public/" + org_.ToString() + "_ab.png";
  EXPECT_EQ(stored->file_url, "https://cdn.example.com/bucket" + key);
  EXPECT_FALSE(stored->is_public);
  ASSERT_EQ(store_.Puts().size(), 1u);
  EXPECT_EQ(store_.Puts()[0].key, key);
  EXPECT_EQ(store_.Puts()[0].bytes, "bytes");
  EXPECT_FALSE(store_.Puts()[0].is_public);  // the object is private too
  EXPECT_EQ(store_.Puts()[0].content_type, "image/png");

  // A record that cannot be saved (the part's content type is longer than its column) puts
  // nothing into the store.
  auto unsaved = Upload("c.png", "bytes", true, "image", std::string(150, 't'));
  ASSERT_FALSE(unsaved);
  EXPECT_TRUE(
      unsaved.error().message.starts_with("failed to upload file: failed to save file "
                                          "metadata: "))
      << unsaved.error().message;
  // Still the first upload's single put. The record is inserted before the object is sent, so a
  // row the database refuses costs no call to the store.
  EXPECT_EQ(store_.Puts().size(), 1u);

  // A failed put leaves no record behind.
  store_.FailEveryPut();
  auto unstored = Upload("d.png", "bytes");
  ASSERT_FALSE(unstored);
  EXPECT_EQ(unstored.error().message,
            "failed to upload file: failed to upload file to storage: connection refused");
  EXPECT_EQ(Records(), 1);
  // A failed put left no object behind, so there is nothing to take back. A delete is expected
  // only where the put succeeded and the commit then failed.
  EXPECT_TRUE(store_.Deletes().empty());
}

TEST_F(FileProcessorTest, ACommitRefusedAfterThePutTakesTheObjectBack) {
  // A check the database makes only at commit, for one name: the put has happened by then.
  db_.Exec(
      "CREATE FUNCTION refuse_late_png() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.original_name = 'late.png' THEN RAISE EXCEPTION 'refused at commit'; END IF; "
      "RETURN NEW; END $$");
  // INITIALLY DEFERRED moves the check to the commit. An ordinary trigger would raise during the
  // INSERT, before the put, and the removal of the object would never be exercised.
  db_.Exec(
      "CREATE CONSTRAINT TRIGGER files_refuse_late_png AFTER INSERT ON files "
      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_late_png()");

  auto refused = Upload("late.png", "bytes");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("failed to upload file: "))
      << refused.error().message;
  EXPECT_NE(refused.error().message.find("refused at commit"), std::string::npos)
      << refused.error().message;
  const std::string key = "/public/" + org_.ToString() + "_late.png";
  ASSERT_EQ(store_.Puts().size(), 1u);
  EXPECT_EQ(store_.Puts()[0].key, key);
  // The one delete must name the key that was put. With the row rolled back, no record would point
  // at the object any more.
  EXPECT_EQ(store_.Deletes(), std::vector<std::string>{key});
  EXPECT_EQ(Records(), 0);

  // Uploads the check lets through keep their objects.
  ASSERT_TRUE(Upload("early.png", "bytes"));
  // The count is the earlier delete for late.png; a commit that succeeds must add none.
  EXPECT_EQ(store_.Deletes().size(), 1u);
  EXPECT_EQ(Records(), 1);
}

// A changed flag changes the object's access in the same request; a store that refuses
// leaves the record as it was, and so does a commit refused after the store agreed, which
// gives the object its old access back.
TEST_F(FileProcessorTest, UpdateKeepsTheObjectsAccessWithTheFlag) {
  auto stored = Upload("logo.png", "bytes", true);
  ASSERT_TRUE(stored) << stored.error().message;
  const std::string key = stored->upload_path;
  // Reads the flag from the table itself, so a value that was rolled back cannot pass for a stored
  // one.
  auto is_public = [&] {
    return db_.Count("SELECT count(*) FROM files WHERE id = '" + stored->id.ToString() +
                     "' AND is_public") == 1;
  };
  // A missing flag means leave the access alone, which is different from false; metadata left out
  // is likewise missing.
  auto update = [&](std::optional<bool> flag, std::optional<nlohmann::json> metadata = {}) {
    return service_->UpdateFile(org_, stored->id, contract::UpdateFileRequest{flag, metadata});
  };

  struct Case {
    const char* name;
    std::optional<bool> flag;
    bool store_refuses;
    bool ok;
    bool stored_public;                // the record afterwards
    std::vector<bool> access_changes;  // what the store was asked
  };
  // The order matters, as each case starts from the record the one before it left. The file begins
  // public, goes private, stays private through the next three, refusal included, and ends public.
  // Moving a case changes which calls to the store are expected.
  const Case cases[] = {
      {"made private", false, false, true, false, {false}},
      {"private again: nothing to change in the store", false, false, true, false, {}},
      {"only metadata", std::nullopt, false, true, false, {}},
      {"store refuses making it public", true, true, false, false, {true}},
      {"made public", true, false, true, true, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store's list grows over the whole test, so the calls of this case are those from this
    // position on.
    const size_t before = store_.Accesses().size();
    store_.FailAccessChanges(c.store_refuses);
    auto updated = update(c.flag, nlohmann::json{{"note", c.name}});
    ASSERT_EQ(updated.has_value(), c.ok) << (updated ? "" : updated.error().message);
    if (!c.ok) {
      EXPECT_EQ(updated.error().message,
                "failed to update file: failed to update file access in storage: AccessDenied");
    }
    EXPECT_EQ(is_public(), c.stored_public);
    const auto accesses = store_.Accesses();
    std::vector<bool> asked;
    for (size_t i = before; i < accesses.size(); ++i) {
      EXPECT_EQ(accesses[i].key, key);
      EXPECT_EQ(accesses[i].content_type, "image/png");
      asked.push_back(accesses[i].is_public);
    }
    EXPECT_EQ(asked, c.access_changes);
  }
  // The next part needs a store that agrees, so that the commit is what fails.
  store_.FailAccessChanges(false);

  // A check the database makes only at commit, after the store changed the access.
  db_.Exec(
      "CREATE FUNCTION refuse_private_logo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NOT NEW.is_public THEN RAISE EXCEPTION 'refused at commit'; END IF; "
      "RETURN NEW; END $$");
  // Deferred to the commit for the same reason as in the upload test. The loop left the file
  // public, so the update to private is what trips the check: the store is first told false, the
  // commit is refused, and the store is then told true.
  db_.Exec(
      "CREATE CONSTRAINT TRIGGER files_refuse_private_logo AFTER UPDATE ON files "
      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_private_logo()");
  const size_t before = store_.Accesses().size();
  auto refused = update(false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("refused at commit"), std::string::npos)
      << refused.error().message;
  EXPECT_TRUE(is_public());
  const auto accesses = store_.Accesses();
  // An ASSERT, because the two lines after it index into the list and would read past its end if
  // the undo had not been made.
  ASSERT_EQ(accesses.size(), before + 2);
  EXPECT_FALSE(accesses[before].is_public);     // the change
  EXPECT_TRUE(accesses[before + 1].is_public);  // and its undo
}

// A nil id is how a missing id looks to the service. The messages carry no "failed to upload file"
// prefix and the store sees no put, so the refusal comes before any work is done.
TEST_F(FileProcessorTest, ServiceRefusesMissingCallerIds) {
  contract::UploadedFile file{"a.png", "", "x"};
  contract::UploadFileRequest req{"image", std::nullopt, std::nullopt};
  auto no_org = service_->UploadFile(file, req, util::Uuid{}, user_);
  ASSERT_FALSE(no_org);
  EXPECT_EQ(no_org.error().message, "organization ID is required");
  auto no_user = service_->UploadFile(file, req, org_, util::Uuid{});
  ASSERT_FALSE(no_user);
  EXPECT_EQ(no_user.error().message, "user ID is required");
  EXPECT_TRUE(store_.Puts().empty());

  EXPECT_EQ(service_->GetFileByID(org_, util::Uuid{}).error().message, "invalid file ID");
  EXPECT_EQ(service_->UpdateFile(org_, util::Uuid{}, {}).error().message, "invalid file ID");
  EXPECT_EQ(service_->GetFileByOrganizationID(util::Uuid{}).error().message,
            "invalid organization ID");
  EXPECT_EQ(service_->GetFileByUserID(org_, util::Uuid{}).error().message, "invalid user ID");
}

TEST_F(FileProcessorTest, FilteredPage) {
  util::Uuid other_user = util::Uuid::NewV4();
  // The uploads run one after another, so the number in each name is its age, and newest first
  // means the highest number first.
  ASSERT_TRUE(Upload("1.png", "x", true));
  ASSERT_TRUE(Upload("2.png", "x", false));
  ASSERT_TRUE(Upload("3.pdf", "x", true, "document", "application/pdf"));
  ASSERT_TRUE(Upload("4.png", "x", true, "image", "image/png", &other_user));
  // Another organization's file never shows under this organization's filter.
  contract::UploadedFile foreign{"5.png", "", "x"};
  // Uploaded by user_ as well, so the case that filters by user would list this file if the
  // organization were not part of the filter.
  ASSERT_TRUE(service_->UploadFile(foreign, {"image", std::nullopt, std::nullopt},
                                   util::Uuid::NewV4(), user_));

  struct Case {
    const char* name;
    contract::ListFilesRequest req;
    int64_t total;
    std::vector<std::string> names;  // newest first
    int64_t total_pages;
  };
  const std::string stem = "/public/" + org_.ToString() + "_";
  // A request is given as organization, user, type, public flag, page and limit. The total counts
  // all matches, not the page: with four files and a limit of 2, page 2 skips the newest two and
  // there are 4 / 2 = 2 pages. Three public files at a limit of 3 fill exactly one page and must
  // not start a second.
  const std::vector<Case> cases = {
      {"organization",
       {org_, std::nullopt, std::nullopt, std::nullopt, 1, 10},
       4,
       {"4.png", "3.pdf", "2.png", "1.png"},
       1},
      {"second page of two",
       {org_, std::nullopt, std::nullopt, std::nullopt, 2, 2},
       4,
       {"2.png", "1.png"},
       2},
      {"user and type",
       {org_, user_, std::string("image"), std::nullopt, 1, 10},
       2,
       {"2.png", "1.png"},
       1},
      {"public only",
       {org_, std::nullopt, std::nullopt, true, 1, 3},
       3,
       {"4.png", "3.pdf", "1.png"},
       1},
      {"empty type is no filter",
       {org_, other_user, std::string(""), std::nullopt, 1, 10},
       1,
       {"4.png"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = service_->ListFiles(c.req);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->total_count, c.total);
    EXPECT_EQ(page->total_pages, c.total_pages);
    EXPECT_EQ(page->page, c.req.page);
    EXPECT_EQ(page->limit, c.req.limit);
    std::vector<std::string> names;
    // Cuts the key down to the uploaded name. Ids have the same length as text, so a file of
    // another organization would still show up here under its own name.
    for (const auto& f : page->files) names.push_back(f.file_name.substr(stem.size()));
    EXPECT_EQ(names, c.names);
  }

  contract::ListFilesRequest bad{org_, std::nullopt, std::nullopt, std::nullopt, 0, 10};
  EXPECT_EQ(service_->ListFiles(bad).error().message,
            "validation error: page must be greater than 0");
  // The two values just outside the allowed range of 1 to 100.
  for (int64_t limit : {0, 101}) {
    bad = {org_, std::nullopt, std::nullopt, std::nullopt, 1, limit};
    EXPECT_EQ(service_->ListFiles(bad).error().message,
              "validation error: limit must be between 1 and 100");
  }
}

TEST_F(FileProcessorTest, LookupsByNameAndDeleteAreScoped) {
  auto stored = Upload("n.png", "x");
  ASSERT_TRUE(stored);
  auto by_name = repo_->GetByFileName(db_.Db(), stored->file_name);
  ASSERT_TRUE(by_name) << by_name.error().message;
  EXPECT_EQ(by_name->id, stored->id);
  EXPECT_TRUE(*repo_->ExistsByFileName(db_.Db(), stored->file_name));
  // One more character must not match, so the lookup compares the whole name and not its
  // beginning.
  EXPECT_FALSE(*repo_->ExistsByFileName(db_.Db(), stored->file_name + "x"));
  EXPECT_TRUE(repo_->GetByFileName(db_.Db(), "/nope").error().IsNotFound());

  // A delete naming another organization removes nothing.
  ASSERT_TRUE(repo_->Delete(db_.Db(), util::Uuid::NewV4(), stored->id));
  // The delete above reported success although it matched no row, so the count is what shows that
  // the file is still there.
  EXPECT_EQ(Records(), 1);
  ASSERT_TRUE(repo_->Delete(db_.Db(), org_, stored->id));
  EXPECT_EQ(Records(), 0);
}

}  // namespace
}  // namespace korvel
