// File uploads over HTTP against the local S3 store: the object lands under the organization's
// key and can be fetched back at its address with its content type, the size limit, key
// collisions and path parts in the client's name, bad forms, the not-configured store, the
// list, read and update routes, and the object's access following the record's flag.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tenant_fixture.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/text_checks.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Drives a running server over HTTP and checks uploads from three sides: the JSON reply, the rows
// of the files table and the bytes the object store hands back. Form writes the raw multipart body
// from Part values, Upload fills in the usual two parts, and the fixture's Uploaded posts them and
// returns the reply's data for further checks. Fixture tests share the suite's server and database
// and stay apart by taking fresh tenants, while the two tests at the end run a server of their own
// from edited YAML. The store's address and bucket come from environment variables.
constexpr int64_t kTenMiB = 10LL * 1024 * 1024;
// Form does not check contents against this text, so no part may contain it as a delimiter line;
// that would end the part early.
constexpr const char* kBoundary = "korvel-form-boundary-7d9a";

// One part of a form. Without a filename it is a plain text field and not a file; without a
// content_type the header line is left out altogether, which is not the same as sending an empty
// one.
struct Part {
  std::string name;
  std::string content;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

// A multipart/form-data body written out by hand, so that a part can lack a content type.
Body Form(const std::vector<Part>& parts) {
  std::string text;
  for (const Part& p : parts) {
    text += std::string("--") + kBoundary + "\r\n";
    text += "Content-Disposition: form-data; name=\"" + p.name + "\"";
    // The name goes in unescaped, so backslashes and path parts reach the server just as the test
    // wrote them. A name with a double quote would end the parameter early.
    if (p.filename) text += "; filename=\"" + *p.filename + "\"";
    text += "\r\n";
    if (p.content_type) text += "Content-Type: " + *p.content_type + "\r\n";
    // The blank line ends the part's headers. The line break after the content belongs to the next
    // delimiter, so a part with content "abc" counts as 3 bytes and an empty content as 0.
    text += "\r\n" + p.content + "\r\n";
  }
  // The closing delimiter has two dashes on both sides. The header value below names the boundary
  // without any of them.
  text += std::string("--") + kBoundary + "--\r\n";
  return Body(std::move(text), std::string("multipart/form-data; boundary=") + kBoundary);
}

// The usual form of the upload route: the file part, then file_type as a text field. Passing
// std::nullopt for content_type sends the file without a type, which the tests use to see the
// server's default.
std::vector<Part> Upload(const std::string& filename, const std::string& content,
                         const std::string& file_type = "image",
                         std::optional<std::string> content_type = "image/png") {
  return {{"file", content, filename, content_type}, {"file_type", file_type, {}, {}}};
}

// Gives 0 when the endpoint variable is unset, which the tests take as the sign to skip. Otherwise
// it reads the digits after the last colon, so an endpoint ending in ":9000" gives 9000; searching
// from the end passes over the colon of the scheme. The endpoint has to name its port, as
// std::stoi throws when no number follows.
int StorePort() {
  const char* endpoint = std::getenv("KORVEL_TEST_S3_ENDPOINT");
  if (endpoint == nullptr) return 0;
  std::string text(endpoint);
  return std::stoi(text.substr(text.rfind(':') + 1));
}

std::string Bucket() {
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  const char* bucket = std::getenv("KORVEL_TEST_S3_BUCKET");
  return bucket == nullptr ? "" : bucket;
}

// The keys the store holds under the organization's prefix, from its ListObjects reply.
std::vector<std::string> StoredKeys(const std::string& organization_id) {
  HttpReply list =
      TestClient(StorePort()).Get("/" + Bucket() + "?prefix=public/" + organization_id);
  EXPECT_EQ(list.status, 200) << list.body;
  std::vector<std::string> keys;
  // Plain text search instead of an XML parser: "<Key>" is 5 characters long, so the key starts at
  // at + 5 and runs to the next closing tag. Keys come back without the leading slash that
  // file_name carries, and XML entities in them are not decoded.
  for (size_t at = list.body.find("<Key>"); at != std::string::npos;
       at = list.body.find("<Key>", at + 1)) {
    const size_t start = at + 5;
    keys.push_back(list.body.substr(start, list.body.find("</Key>", start) - start));
  }
  return keys;
}

// The object as the store serves it at its path-style address.
HttpReply FetchObject(const std::string& key) {
  // The key brings its own leading slash, so none is added after the bucket.
  return TestClient(StorePort()).Get("/" + Bucket() + key);
}

// `prefix`, the nanoseconds of a recent time, then `suffix`.
bool IsCollisionKey(const std::string& key, const std::string& prefix, const std::string& suffix) {
  if (!key.starts_with(prefix) || !key.ends_with(suffix)) return false;
  // What is left between prefix and suffix. For "myphoto_1700000000000000000.png" with "myphoto_"
  // and ".png" that is the 19 digits.
  std::string digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
  // A present-day Unix time has 19 digits in nanoseconds, against 10 in seconds and 13 in
  // milliseconds, so the length alone tells a wrong unit.
  if (digits.size() != 19) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

class FilesTest : public TenantSuite {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies may turn the endpoint
  // variable into a std::string without a null check.
  void SetUp() override {
    if (StorePort() == 0) GTEST_SKIP() << "no local S3 store (run through scripts/test.sh)";
  }

  // Posts a form that must succeed and returns only the reply's data member. The checks are
  // EXPECTs because ASSERT works only in functions returning void; after a failure the caller
  // therefore goes on with whatever the reply held.
  static json Uploaded(const Tenant& t, const std::vector<Part>& parts) {
    HttpReply r = t.client->Post("/api/v1/files/upload", Form(parts));
    EXPECT_EQ(r.status, 201) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], true);
    EXPECT_EQ(body["message"], "File uploaded successfully");
    return body["data"];
  }

  // Compares the error text in full, so a changed wording or a lost prefix fails the test.
  static void ExpectFailure(const HttpReply& r, int status, const std::string& message,
                            const std::string& error) {
    EXPECT_EQ(r.status, status) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    EXPECT_EQ(body["message"], message);
    EXPECT_EQ(body["error"], error) << r.body;
    // The member has to be absent, not null. Reading body["data"] would insert a null and could
    // not tell the two apart.
    EXPECT_FALSE(body.contains("data"));
  }

  // Counts by organization, so rows that other tests left in the shared database do not enter the
  // result.
  static int64_t FilesOf(const Tenant& t) {
    return Db().Count("SELECT count(*) FROM files WHERE organization_id = '" + t.organization_id +
                      "'");
  }
};

TEST_F(FilesTest, UploadStoresTheBytesUnderTheOrganizationKey) {
  Tenant t = NewTenant();
  // The content starts with the PNG signature, which holds a CR LF, and the loop adds each byte
  // value from 0 to 250, zero bytes included. Code that treats the upload as text would alter or
  // cut it. The period of 251 does not line up with power-of-two buffer sizes, so a lost or
  // repeated block changes the bytes. The total is 8 + 4096 = 4104 bytes.
  std::string content = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 4096; ++i) content.push_back(static_cast<char>(i % 251));
  json file = Uploaded(t, Upload("shop front.png", content));

  // The space of "shop front.png" is dropped from the key, while original_name below keeps it.
  const std::string key = "/public/" + t.organization_id + "_shopfront.png";
  EXPECT_TRUE(IsUuidV4(file["id"].get<std::string>())) << file["id"];
  EXPECT_EQ(file["organization_id"], t.organization_id);
  EXPECT_EQ(file["file_name"], key);
  EXPECT_EQ(file["upload_path"], key);
  EXPECT_EQ(file["original_name"], "shop front.png");
  EXPECT_EQ(file["file_size"], static_cast<int64_t>(content.size()));
  EXPECT_EQ(file["mime_type"], "image/png");
  EXPECT_EQ(file["file_type"], "image");
  EXPECT_EQ(file["is_public"], true);
  EXPECT_FALSE(file.contains("metadata"));
  // The address is the endpoint, a slash, the bucket and the key, whose own slash joins it to the
  // bucket.
  EXPECT_EQ(file["file_url"],
            std::string(std::getenv("KORVEL_TEST_S3_ENDPOINT")) + "/" + Bucket() + key);

  HttpReply object = FetchObject(key);
  ASSERT_EQ(object.status, 200) << object.body;
  EXPECT_EQ(object.body, content);
  EXPECT_EQ(object.Header("Content-Type"), "image/png");
}

// The address in the reply fetches the object, whatever the name holds, and the store serves
// it with the type the upload recorded.
TEST_F(FilesTest, FileUrlFetchesTheObjectWithItsContentType) {
  Tenant t = NewTenant();
  struct Case {
    std::string filename;
    std::optional<std::string> content_type;
    std::string served_type;
  };
  // The names hold characters with a meaning in URLs, a literal percent sign and a letter outside
  // ASCII given as UTF-8 bytes. The last case sends no type and expects the generic one.
  const Case cases[] = {
      {"p9 q?x=1#frag.png", "image/png", "image/png"},
      {"100%;a&b=c+d.txt", "text/plain", "text/plain"},
      {"caf\xc3\xa9 menu.pdf", "application/pdf", "application/pdf"},
      {"notes", std::nullopt, "application/octet-stream"},
  };
  const std::string endpoint = std::getenv("KORVEL_TEST_S3_ENDPOINT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename);
    json file =
        Uploaded(t, Upload(c.filename, "bytes of " + c.filename, "document", c.content_type));
    const std::string url = file["file_url"];
    // An ASSERT, because the fetch below cuts the endpoint off the front and would make no sense
    // on an address of another form.
    ASSERT_TRUE(url.starts_with(endpoint + "/" + Bucket() + "/public/")) << url;
    // The percent sign is not in this list, since the escapes themselves are written with it.
    for (char forbidden : {' ', '?', '#', ';', '&', '+'}) {
      EXPECT_EQ(url.find(forbidden), std::string::npos) << forbidden << " in " << url;
    }
    // The path is cut from the reply's address and not built from the key, so an address whose
    // escapes lead to another key fails here.
    HttpReply object = TestClient(StorePort()).Get(url.substr(endpoint.size()));
    ASSERT_EQ(object.status, 200) << url << "\n" << object.body;
    EXPECT_EQ(object.body, "bytes of " + c.filename);
    EXPECT_EQ(object.Header("Content-Type"), c.served_type);
  }
}

TEST_F(FilesTest, SizeLimitIsTenMebibytesOfTheFilePart) {
  Tenant t = NewTenant();
  // The limit is inclusive: 10485760 bytes pass and one more is refused. It counts the file part
  // alone, as the whole body here is already larger by its delimiters, headers and the second
  // part.
  json at_limit = Uploaded(t, Upload("big.bin", std::string(kTenMiB, 'x'), "archive"));
  EXPECT_EQ(at_limit["file_size"], kTenMiB);
  HttpReply stored = FetchObject(at_limit["file_name"].get<std::string>());
  ASSERT_EQ(stored.status, 200);
  EXPECT_EQ(stored.body.size(), static_cast<size_t>(kTenMiB));

  HttpReply over = t.client->Post(
      "/api/v1/files/upload", Form(Upload("over.bin", std::string(kTenMiB + 1, 'y'), "archive")));
  ExpectFailure(over, 500, "Failed to upload file",
                "failed to upload file: file size exceeds maximum limit of 10MB");
  // The refusal must come with no object left behind, and the count below stays at the one file
  // stored at the limit.
  EXPECT_EQ(FetchObject("/public/" + t.organization_id + "_over.bin").status, 404);
  EXPECT_EQ(FilesOf(t), 1);

  // Above the route's own cap the transport refuses the body before the handler runs.
  HttpReply huge = t.client->Post("/api/v1/files/upload",
                                  Form(Upload("huge.bin", std::string(13 << 20, 'z'), "archive")));
  // 13 MiB is above the route's cap, while the body just over 10 MiB still reached the handler and
  // got its 500 with a JSON error.
  EXPECT_EQ(huge.status, 413) << huge.body.substr(0, 200);
  EXPECT_EQ(FilesOf(t), 1);
}

// The first upload of a name takes the plain key and the second finds it taken. With an extension
// the digits go before the dot, "myphoto_<digits>.png"; "README" has none, so they end the key and
// the expected suffix is empty.
TEST_F(FilesTest, TakenKeysGetTheNanosecondSuffixBeforeTheExtension) {
  Tenant t = NewTenant();
  const std::string stem = "/public/" + t.organization_id + "_";
  json first = Uploaded(t, Upload("my photo.png", "one"));
  json second = Uploaded(t, Upload("my photo.png", "two"));
  json plain = Uploaded(t, Upload("README", "r1", "document", std::nullopt));
  json plain_again = Uploaded(t, Upload("README", "r2", "document", std::nullopt));

  EXPECT_EQ(first["file_name"], stem + "myphoto.png");
  EXPECT_TRUE(IsCollisionKey(second["file_name"], stem + "myphoto_", ".png"))
      << second["file_name"];
  EXPECT_EQ(plain["file_name"], stem + "README");
  EXPECT_TRUE(IsCollisionKey(plain_again["file_name"], stem + "README_", ""))
      << plain_again["file_name"];
  EXPECT_EQ(first["original_name"], "my photo.png");
  EXPECT_EQ(second["original_name"], "my photo.png");
  EXPECT_EQ(plain["mime_type"], "application/octet-stream");

  // Both objects exist side by side.
  EXPECT_EQ(FetchObject(first["file_name"]).body, "one");
  // Different bodies show which upload each key leads to; had the second been written over the
  // first, both fetches would give "two".
  EXPECT_EQ(FetchObject(second["file_name"]).body, "two");
  EXPECT_EQ(FetchObject(plain_again["file_name"]).body, "r2");
}

TEST_F(FilesTest, ConcurrentUploadsOfOneNameKeepEveryObject) {
  Tenant t = NewTenant();
  constexpr int kUploads = 6;
  // Sized before the threads start, so each writes an element of its own and the vector never
  // moves its storage. The replies are read only after the joins.
  std::vector<HttpReply> replies(kUploads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    // The index is captured by value, because the loop changes i while the threads run.
    threads.emplace_back([&, i] {
      replies[i] = t.client->Post(
          "/api/v1/files/upload",
          Form(Upload("same.txt", "body-" + std::to_string(i), "document", "text/plain")));
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> keys;
  for (int i = 0; i < kUploads; ++i) {
    ASSERT_EQ(replies[i].status, 201) << replies[i].body;
    std::string key = replies[i].Json()["data"]["file_name"];
    keys.insert(key);
    // Each key has to return the body of its own request. Two uploads that settled on the same key
    // would leave one body overwritten, even though both got a 201.
    EXPECT_EQ(FetchObject(key).body, "body-" + std::to_string(i)) << key;
  }
  // The set drops duplicates, so a size of 6 means six different keys.
  EXPECT_EQ(keys.size(), static_cast<size_t>(kUploads));
}

TEST_F(FilesTest, FormFieldsAndPathPartsOfTheClientName) {
  Tenant t = NewTenant();
  struct Case {
    std::string filename;
    std::optional<std::string> is_public;
    std::string key_name;
    bool stored_public;
  };
  // The key takes only what follows the last slash or backslash, with spaces removed:
  // "C:\Users\me\scan 1.pdf" becomes "scan1.pdf". The original name is kept as sent. A missing
  // is_public means public. The resulting key names all differ, since a repeated one would get the
  // collision suffix and fail the exact comparison.
  const Case cases[] = {
      {"../../etc/x.png", "false", "x.png", false},
      {"C:\\Users\\me\\scan 1.pdf", "0", "scan1.pdf", false},
      {"photos/a b.jpg", "no", "ab.jpg", true},  // an unknown boolean text is ignored
      {"logo.svg", std::nullopt, "logo.svg", true},
      {"logo2.svg", "True", "logo2.svg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename);
    std::vector<Part> parts = Upload(c.filename, "data");
    if (c.is_public) parts.push_back({"is_public", *c.is_public, {}, {}});
    json file = Uploaded(t, parts);
    const std::string key = "/public/" + t.organization_id + "_" + c.key_name;
    EXPECT_EQ(file["file_name"], key);
    EXPECT_EQ(file["original_name"], c.filename);
    EXPECT_EQ(file["is_public"], c.stored_public);
    EXPECT_EQ(FetchObject(key).body, "data");
  }
}

TEST_F(FilesTest, BadFormsStoreNothing) {
  Tenant t = NewTenant();
  struct Case {
    const char* name;
    Body body;
    int status;
    std::string message;
    std::string error;
  };
  // A body that is not a usable form answers 400, and a value the upload itself refuses answers
  // 500 with the "failed to upload file" prefix. A file part without a filename counts as a text
  // field, hence the same error as for no file at all. The message for the name of spaces repeats
  // the name, so it ends in one separating space and three from the name.
  const std::vector<Case> cases = {
      {"json body", Body(json{{"file_type", "image"}}), 400, "File is required",
       "request content type is not multipart/form-data"},
      {"no file part", Form({{"file_type", "image", {}, {}}}), 400, "File is required",
       "the form has no file part \"file\""},
      {"file sent as a text field", Form({{"file", "abc", {}, {}}, {"file_type", "image", {}, {}}}),
       400, "File is required", "the form has no file part \"file\""},
      {"no file type", Form({{"file", "abc", "a.png", "image/png"}}), 400, "Validation failed",
       "Key: 'UploadFileRequest.FileType' Error:Field validation for 'FileType' failed on the "
       "'required' tag"},
      {"unknown file type", Form(Upload("a.png", "abc", "photo")), 500, "Failed to upload file",
       "failed to upload file: invalid file type: photo"},
      {"empty file", Form(Upload("a.png", "")), 500, "Failed to upload file",
       "failed to upload file: file cannot be empty"},
      {"name of spaces", Form(Upload("   ", "abc")), 500, "Failed to upload file",
       "failed to upload file: invalid file name:    "},
      {"name ending in a separator", Form(Upload("dir/", "abc")), 500, "Failed to upload file",
       "failed to upload file: invalid file name: dir/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFailure(t.client->Post("/api/v1/files/upload", c.body), c.status, c.message, c.error);
  }
  EXPECT_EQ(FilesOf(t), 0);
  // Several of the refused forms were named "a.png", so this is the key where a leftover object
  // would be found.
  EXPECT_EQ(FetchObject("/public/" + t.organization_id + "_a.png").status, 404);
}

TEST_F(FilesTest, NamesNoColumnHoldsLeaveNeitherObjectNorRecord) {
  Tenant t = NewTenant();
  // A file that must survive: the checks at the end show that the clean-up removes the failed
  // upload's object and no other.
  Uploaded(t, Upload("kept.png", "kept"));
  struct Case {
    const char* name;
    std::string filename;
  };
  // Each case breaks one column only. In the first, the name has 244 characters and fits
  // original_name, but "/public/", a 36-character id and the underscore bring the key to 289,
  // above 255. In the second, the name has 306 characters while its key ends in "x.png" and comes
  // to 50.
  const Case cases[] = {
      // The key ("/public/<organization>_<name>") is longer than file_name holds.
      {"key too long", std::string(240, 'n') + ".png"},
      // The key is short, but the name as sent is longer than original_name holds.
      {"sent name too long", std::string(300, 'd') + "/x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post("/api/v1/files/upload", Form(Upload(c.filename, "lost")));
    EXPECT_EQ(r.status, 500) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["message"], "Failed to upload file");
    const std::string error = body["error"];
    EXPECT_TRUE(error.starts_with("failed to upload file: failed to save file metadata: "))
        << error;
    EXPECT_NE(error.find("value too long for type character varying(255)"), std::string::npos)
        << error;
  }
  EXPECT_EQ(FilesOf(t), 1);
  // The listing goes by the organization's prefix, so a leftover object shows up under whatever
  // key it was stored.
  EXPECT_EQ(StoredKeys(t.organization_id),
            std::vector<std::string>{"public/" + t.organization_id + "_kept.png"});
}

TEST_F(FilesTest, AnUploadRefusedAtCommitTakesItsObjectBack) {
  Tenant t = NewTenant();
  // A check the database makes only at commit, after the object was put, for this tenant's
  // "late.png" alone.
  Db().Exec(
      "CREATE FUNCTION refuse_late_upload() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.original_name = 'late.png' AND NEW.organization_id = '" +
      t.organization_id + "' THEN RAISE EXCEPTION 'refused at commit'; END IF; RETURN NEW; END $$");
  // Being deferred, the trigger lets the INSERT succeed and raises its error at COMMIT. An
  // ordinary trigger would fail in the INSERT itself, which is the path the test with the overlong
  // names covers.
  Db().Exec(
      "CREATE CONSTRAINT TRIGGER files_refuse_late_upload AFTER INSERT ON files "
      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_late_upload()");

  HttpReply r = t.client->Post("/api/v1/files/upload", Form(Upload("late.png", "late")));
  // Dropped as soon as the reply is in, because other tests insert into the same table.
  Db().Exec("DROP TRIGGER files_refuse_late_upload ON files");
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_EQ(r.Json()["message"], "Failed to upload file");
  EXPECT_EQ(FilesOf(t), 0);
  EXPECT_TRUE(StoredKeys(t.organization_id).empty());
  EXPECT_EQ(FetchObject("/public/" + t.organization_id + "_late.png").status, 404);
}

// A signed-in user whose role does not allow uploads gets 403, while a client without a token gets
// 401.
TEST_F(FilesTest, UploadNeedsAdminOrManager) {
  Tenant cashier = NewTenant("cashier");
  HttpReply r = cashier.client->Post("/api/v1/files/upload", Form(Upload("a.png", "abc")));
  EXPECT_EQ(r.status, 403) << r.body;
  Tenant manager = NewTenant("manager");
  Uploaded(manager, Upload("a.png", "abc"));
  TestClient anonymous(Port());
  EXPECT_EQ(anonymous.Get("/api/v1/files/organization").status, 401);
}

TEST_F(FilesTest, ListsReadAndUpdateStayInTheOrganization) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();

  // Each tenant here has a single user, so the organization's list and the user's list must agree.
  for (const char* path : {"/api/v1/files/organization", "/api/v1/files/user"}) {
    SCOPED_TRACE(path);
    HttpReply empty = a.client->Get(path);
    ASSERT_EQ(empty.status, 200) << empty.body;
    json body = empty.Json();
    EXPECT_EQ(body["message"], "Files retrieved successfully");
    // An empty list still reports one page, and its limit is 0. The outer parentheses keep the
    // commas inside the braces from being read as further macro arguments.
    EXPECT_EQ(body["data"], (json{{"files", json::array()},
                                  {"total_count", 0},
                                  {"page", 1},
                                  {"limit", 0},
                                  {"total_pages", 1}}));
  }

  json one = Uploaded(a, Upload("one.png", "1"));
  json two = Uploaded(a, Upload("two.pdf", "2", "document", "application/pdf"));
  Uploaded(b, Upload("other.png", "3"));
  for (const char* path : {"/api/v1/files/organization", "/api/v1/files/user"}) {
    SCOPED_TRACE(path);
    json data = a.client->Get(path).Json()["data"];
    EXPECT_EQ(data["total_count"], 2);
    // The limit follows the number of files returned, 0 above and 2 here, and the total stays on
    // one page. The other tenant's upload must not be counted.
    EXPECT_EQ(data["limit"], 2);
    EXPECT_EQ(data["total_pages"], 1);
    std::set<std::string> ids;
    // Collected into a set, so the order of the list is not part of the check.
    for (const auto& f : data["files"]) ids.insert(f["id"].get<std::string>());
    EXPECT_EQ(ids, (std::set<std::string>{one["id"], two["id"]}));
  }

  const std::string path = "/api/v1/files/" + one["id"].get<std::string>();
  HttpReply read = a.client->Get(path);
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.Json()["message"], "File retrieved successfully");
  EXPECT_EQ(read.Json()["data"], one);

  // Another organization's file reads exactly as a missing one.
  ExpectFailure(b.client->Get(path), 500, "Failed to get file",
                "failed to get file: failed to get file: record not found");
  ExpectFailure(a.client->Get("/api/v1/files/" + util::Uuid::NewV4().ToString()), 500,
                "Failed to get file", "failed to get file: failed to get file: record not found");
  // The same error as for reading, so the reply does not reveal that the file exists. That the
  // owner's flag is still true is seen further down, after the metadata update.
  ExpectFailure(b.client->Put(path, json{{"is_public", false}}), 500, "Failed to update file",
                "failed to update file: failed to get file: record not found");
  ExpectFailure(a.client->Get("/api/v1/files/00000000-0000-0000-0000-000000000000"), 500,
                "Failed to get file", "invalid file ID");
  // Text that does not parse as a UUID is refused with 400, and the error names its length:
  // "not-a-uuid" has 10 characters. Well-formed ids that match no record got a 500 above.
  ExpectFailure(a.client->Get("/api/v1/files/not-a-uuid"), 400, "Invalid file ID",
                "invalid UUID length: 10");
  // In order: a wrong top-level type, broken JSON, and two fields of the wrong type.
  for (const Body& bad : {Body("[1]"), Body("{"), Body(json{{"metadata", "text"}}),
                          Body(json{{"is_public", "yes"}})}) {
    SCOPED_TRACE(bad.text);
    HttpReply r = a.client->Put(path, bad);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.Json()["message"], "Invalid request body");
    EXPECT_FALSE(r.Json()["error"].get<std::string>().empty());
  }

  // Only metadata: the flag stays; then only the flag: the metadata stays.
  HttpReply meta = a.client->Put(path, json{{"metadata", {{"alt", "Shop front"}}}});
  ASSERT_EQ(meta.status, 200) << meta.body;
  EXPECT_EQ(meta.Json()["message"], "File updated successfully");
  EXPECT_EQ(meta.Json()["data"]["metadata"], (json{{"alt", "Shop front"}}));
  EXPECT_EQ(meta.Json()["data"]["is_public"], true);
  json flag = a.client->Put(path, json{{"is_public", false}}).Json()["data"];
  EXPECT_EQ(flag["is_public"], false);
  EXPECT_EQ(flag["metadata"], (json{{"alt", "Shop front"}}));

  // An empty object changes nothing but updated_at.
  json same = a.client->Put(path, json::object()).Json()["data"];
  EXPECT_EQ(same["is_public"], false);
  EXPECT_EQ(same["metadata"], flag["metadata"]);
  EXPECT_EQ(same["file_name"], one["file_name"]);
  EXPECT_NE(same["updated_at"], one["updated_at"]);
  EXPECT_EQ(same["created_at"], one["created_at"]);
}

// A signed-in admin of a fresh organization in `database`, for a server of its own.
std::unique_ptr<TestClient> SignedInAdmin(TestDatabase& database, int port,
                                          const std::string& email) {
  const std::string organization_id = util::Uuid::NewV4().ToString();
  const std::string user_id = util::Uuid::NewV4().ToString();
  // The user is written straight into the table, so the password must be stored in the hashed form
  // that the login below checks against.
  auto hash = util::password::Hash("secret-pass-1");
  EXPECT_TRUE(hash);
  database.Exec(
      "INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
      organization_id + "', 'Org', 'basic', now(), now())");
  database.Exec(
      "INSERT INTO users (id, organization_id, name, email, password_hash, role, is_active, "
      "created_at, updated_at) VALUES ('" +
      user_id + "', '" + organization_id + "', 'Admin', '" + email + "', '" + *hash +
      "', 'admin', true, now(), now())");
  auto client = std::make_unique<TestClient>(port);
  HttpReply login =
      client->Post("/api/v1/auth/login", json{{"email", email}, {"password", "secret-pass-1"}});
  EXPECT_EQ(login.status, 200) << login.body;
  // From here on the client is signed in; the tests use it without logging in themselves.
  client->SetToken(login.Json()["data"]["token"].get<std::string>());
  return client;
}

TEST(FilesWithoutStore, UploadIsRefusedAndTheOtherRoutesServe) {
  TestDatabase database;
  ServerOptions options;
  // The port is picked first because both the YAML and the ServerProcess need the same number.
  const int port = FreePort();
  std::string yaml = ServerProcess::BuildYaml(database.Config(), options, port);
  // Erases from the s3 section to the end of the text, so it relies on that section being the last
  // one in the YAML.
  if (auto s3 = yaml.find("s3:\n"); s3 != std::string::npos) yaml.erase(s3);
  ServerProcess server = ServerProcess::FromYaml(yaml, port);
  server.Start();
  // The missing store is reported in the log but does not stop the server from starting.
  EXPECT_TRUE(server.WaitForStdout("Failed to create S3 session: ", std::chrono::seconds(5)))
      << server.Stdout();

  auto client = SignedInAdmin(database, port, "nostore@example.com");
  // The form itself is valid, so the refusal can come only from the missing store.
  HttpReply upload = client->Post("/api/v1/files/upload", Form(Upload("a.png", "abc")));
  EXPECT_EQ(upload.status, 500) << upload.body;
  EXPECT_EQ(upload.Json(),
            (json{{"success", false},
                  {"message", "Failed to upload file"},
                  {"error", "failed to upload file: file storage is not configured"}}));
  // No filter by organization is needed, as the database belongs to this test alone.
  EXPECT_EQ(database.Count("SELECT count(*) FROM files"), 0);
  EXPECT_EQ(client->Get("/api/v1/files/organization").status, 200);

  // A record kept from a time with a store cannot change its access without one.
  const std::string file_id = util::Uuid::NewV4().ToString();
  // The row is copied from the admin's own user row, so it gets matching organization and user ids
  // and the signed-in client may update it.
  database.Exec(
      "INSERT INTO files (id, organization_id, user_id, file_name, original_name, file_url, "
      "file_size, mime_type, file_type, upload_path, is_public, created_at, updated_at) "
      "SELECT '" +
      file_id +
      "', organization_id, id, '/public/x', 'x', 'u', 1, 'image/png', 'image', '/public/x', "
      "true, now(), now() FROM users WHERE email = 'nostore@example.com'");
  HttpReply hide = client->Put("/api/v1/files/" + file_id, json{{"is_public", false}});
  EXPECT_EQ(hide.status, 500) << hide.body;
  EXPECT_EQ(hide.Json()["error"], "failed to update file: file storage is not configured");
  // The refused update must leave the flag as it was. A change of metadata alone does not touch
  // the store, so the last request succeeds.
  EXPECT_EQ(database.Count("SELECT count(*) FROM files WHERE is_public"), 1);
  EXPECT_EQ(client->Put("/api/v1/files/" + file_id, json{{"metadata", {{"a", 1}}}}).status, 200);
}

// The server reaches the store through a relay that keeps its requests: a changed flag makes
// the store copy the object onto itself with the new canned ACL in the same request (the local
// store keeps no ACLs, so the request on the wire is what shows it), and an update the store
// refuses keeps the record as it was.
TEST(FilesThroughRelay, ChangedFlagChangesTheObjectsAccess) {
  // This test has no fixture, so it needs the skip that FilesTest makes in SetUp.
  if (StorePort() == 0) GTEST_SKIP() << "no local S3 store (run through scripts/test.sh)";
  TestDatabase database;
  TcpProxy relay("127.0.0.1", StorePort());
  const int port = FreePort();
  std::string yaml = ServerProcess::BuildYaml(database.Config(), ServerOptions{}, port);
  // Has to match the line BuildYaml writes to the character, indentation and quotes included.
  const std::string endpoint_line =
      "  endpoint: \"" + std::string(std::getenv("KORVEL_TEST_S3_ENDPOINT")) + "\"\n";
  const size_t at = yaml.find(endpoint_line);
  // Without this stop, replace would throw std::out_of_range for a position of npos.
  ASSERT_NE(at, std::string::npos) << yaml;
  yaml.replace(at, endpoint_line.size(),
               "  endpoint: \"http://127.0.0.1:" + std::to_string(relay.Port()) + "\"\n");
  ServerProcess server = ServerProcess::FromYaml(yaml, port);
  server.Start();
  auto client = SignedInAdmin(database, port, "relay@example.com");

  auto upload = [&](const std::string& name) {
    HttpReply r = client->Post("/api/v1/files/upload", Form(Upload(name, "logo")));
    EXPECT_EQ(r.status, 201) << r.body;
    return r.Json()["data"];
  };
  // The copy requests of the object `key` the relay saw, as their x-amz-acl values.
  auto acls_copied = [&](const std::string& key) {
    // Everything the relay has passed on since the start, so the result grows from step to step
    // instead of showing only the latest request.
    const std::string sent = relay.Sent();
    const std::string line = "PUT /" + Bucket() + key + " HTTP/1.1\r\n";
    std::vector<std::string> acls;
    for (size_t p = sent.find(line); p != std::string::npos; p = sent.find(line, p + 1)) {
      const std::string head = sent.substr(p, sent.find("\r\n\r\n", p) - p);
      // The upload and the copy have the same request line; only the copy names a source.
      if (head.find("x-amz-copy-source: /" + Bucket() + key + "\r\n") == std::string::npos) {
        continue;  // the upload itself
      }
      // S3 accepts a copy of an object onto itself only if something about it changes, and REPLACE
      // is such a change. It also discards the stored metadata, so the content type has to be sent
      // again or the object would lose it.
      EXPECT_NE(head.find("x-amz-metadata-directive: REPLACE\r\n"), std::string::npos) << head;
      EXPECT_NE(head.find("content-type: image/png\r\n"), std::string::npos) << head;
      const size_t acl = head.find("x-amz-acl: ");
      // "x-amz-acl: " is 11 characters long; the value runs from there to the end of the line.
      acls.push_back(head.substr(acl + 11, head.find("\r\n", acl) - acl - 11));
    }
    return acls;
  };

  json logo = upload("logo.png");
  const std::string path = "/api/v1/files/" + logo["id"].get<std::string>();
  const std::string key = logo["file_name"];
  struct Step {
    json body;
    bool is_public;
    std::vector<std::string> acls;  // every copy so far
  };
  // The acls are cumulative. The first step makes one copy with "private", the next two leave the
  // flag alone and add nothing, and the last turns it back on and adds "public-read".
  const Step steps[] = {
      {json{{"is_public", false}}, false, {"private"}},
      {json{{"is_public", false}}, false, {"private"}},  // no change, no request
      {json{{"metadata", {{"alt", "Logo"}}}}, false, {"private"}},
      {json{{"is_public", true}, {"metadata", {{"alt", "Logo 2"}}}},
       true,
       {"private", "public-read"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.body.dump());
    HttpReply r = client->Put(path, step.body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.Json()["data"]["is_public"], step.is_public);
    EXPECT_EQ(acls_copied(key), step.acls);
    // The bytes and the type must survive each step, as a copy rewrites the object.
    HttpReply object = FetchObject(key);
    EXPECT_EQ(object.body, "logo");
    EXPECT_EQ(object.Header("Content-Type"), "image/png");
  }

  // One way to make the store refuse an update. Only the start of the error is compared, because
  // the rest is text from the store or the network.
  struct Refusal {
    const char* name;
    const char* file;
    std::function<void(const std::string& key)> refuse;
    std::string error_start;
  };
  // The first case deletes the object directly at the store, so the copy gets an answer, a 404.
  // The second stops the relay, so the request gets no answer at all and the error has another
  // form.
  const Refusal refusals[] = {
      {"the object is gone", "gone.png",
       [](const std::string& gone) {
         EXPECT_EQ(TestClient(StorePort()).Delete("/" + Bucket() + gone).status, 204);
       },
       "failed to update file: failed to update file access in storage: CopyObject failed "
       "with status 404: "},
      {"the store does not answer", "away.png", [&](const std::string&) { relay.Stop(); },
       "failed to update file: failed to update file access in storage: CopyObject request "
       "failed: "},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    json file = upload(c.file);
    // Runs after the upload, which still needs a working store.
    c.refuse(file["file_name"]);
    // Sends the flag and the metadata together, so a record saved in part would show in the checks
    // that follow.
    HttpReply r = client->Put("/api/v1/files/" + file["id"].get<std::string>(),
                              json{{"is_public", false}, {"metadata", {{"alt", "x"}}}});
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_EQ(r.Json()["message"], "Failed to update file");
    EXPECT_TRUE(r.Json()["error"].get<std::string>().starts_with(c.error_start)) << r.body;
    // The record keeps its flag and its metadata.
    json kept = client->Get("/api/v1/files/" + file["id"].get<std::string>()).Json()["data"];
    EXPECT_EQ(kept["is_public"], true);
    EXPECT_FALSE(kept.contains("metadata"));
    // Also runs after the case that never stopped the relay, so each case starts with the store
    // within reach.
    relay.Resume();
  }
}

}  // namespace
}  // namespace korvel::testing
