// The object-store client against the local S3 store, through a relay that keeps the requests
// as they went over the wire: the content type an object is served with, its public address,
// and the copy onto itself that changes its access. The local store keeps no ACLs (its
// GetObjectAcl answers a fixed document), so the access is checked on the wire.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "internal/client/s3_client.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/tcp_proxy.h"

namespace korvel {
namespace {

using testing::HttpReply;
using testing::TcpProxy;
using testing::TestClient;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

int StorePort() {
  const std::string endpoint = Env("KORVEL_TEST_S3_ENDPOINT");
  return endpoint.empty() ? 0 : std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The header block of every request sent through `relay` whose request line starts with
// `start` ("put /bucket/key "), all lower-cased.
std::vector<std::string> RequestsStartingWith(const TcpProxy& relay, const std::string& start) {
  const std::string sent = Lower(relay.Sent());
  const std::string line_start = Lower(start);
  std::vector<std::string> out;
  for (size_t at = sent.find(line_start); at != std::string::npos;
       at = sent.find(line_start, at + 1)) {
    out.push_back(sent.substr(at, sent.find("\r\n\r\n", at) - at));
  }
  return out;
}

bool HasHeader(const std::string& head, const std::string& line) {
  return head.find("\r\n" + line + "\r\n") != std::string::npos || head.ends_with("\r\n" + line);
}

class S3StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StorePort() == 0) GTEST_SKIP() << "no local S3 store (run through scripts/test.sh)";
    relay_ = std::make_unique<TcpProxy>("127.0.0.1", StorePort());
    config::S3Config cfg;
    cfg.access_key_id = Env("KORVEL_TEST_S3_ACCESS_KEY");
    cfg.access_key_secret = Env("KORVEL_TEST_S3_SECRET");
    cfg.endpoint = "http://127.0.0.1:" + std::to_string(relay_->Port());
    cfg.bucket_name = Env("KORVEL_TEST_S3_BUCKET");
    // Public addresses name the store itself, so that fetching one needs no relay.
    cfg.host_url = Env("KORVEL_TEST_S3_ENDPOINT") + "/";
    auto made = client::NewFileClient(cfg);
    ASSERT_TRUE(made) << made.error().message;
    client_ = std::move(*made);
    prefix_ = "/public/s3test-" + util::Uuid::NewV4().ToString().substr(0, 8) + "_";
  }

  // The object as an anonymous client fetches it at its public address.
  static HttpReply Fetch(const std::string& url) {
    const std::string authority_end = "127.0.0.1:" + std::to_string(StorePort());
    const size_t path = url.find(authority_end);
    EXPECT_NE(path, std::string::npos) << url;
    return TestClient(StorePort()).Get(url.substr(path + authority_end.size()));
  }

  std::unique_ptr<TcpProxy> relay_;
  std::unique_ptr<client::FileClient> client_;
  std::string prefix_;
};

TEST_F(S3StoreTest, ObjectsAreServedWithTheirContentTypeAtTheirAddress) {
  struct Case {
    std::string name;
    std::string content_type;
    std::string served_type;
  };
  const std::vector<Case> cases = {
      {"logo.png", "image/png", "image/png"},
      {"p9 q?x=1#frag.png", "image/png", "image/png"},
      {"100%;a&b=c.txt", "text/plain; charset=utf-8", "text/plain; charset=utf-8"},
      {"caf\xc3\xa9.pdf", "application/pdf", "application/pdf"},
      {"odd.bin", "image/png\nx-amz-acl: public-read", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = prefix_ + c.name;
    auto url = client_->UploadFile(key, "bytes of " + c.name, true, c.content_type);
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(*url, client_->GetPublicURL(key));
    HttpReply object = Fetch(*url);
    ASSERT_EQ(object.status, 200) << *url << "\n" << object.body;
    EXPECT_EQ(object.body, "bytes of " + c.name);
    EXPECT_EQ(object.Header("Content-Type"), c.served_type);
  }
}

TEST_F(S3StoreTest, SetAccessCopiesTheObjectOntoItselfWithTheCannedAcl) {
  const std::string key = prefix_ + "shop front.png";
  ASSERT_TRUE(client_->UploadFile(key, "front", true, "image/png"));
  // The address is the store's own: its path is the object's path-style path.
  const std::string path =
      Lower(client_->GetPublicURL(key).substr(Env("KORVEL_TEST_S3_ENDPOINT").size()));

  for (bool is_public : {false, true}) {
    SCOPED_TRACE(is_public);
    ASSERT_TRUE(client_->SetAccess(key, is_public, "image/png"));
    const auto copies = RequestsStartingWith(*relay_, "PUT " + path + " ");
    ASSERT_FALSE(copies.empty());
    const std::string& head = copies.back();
    EXPECT_TRUE(HasHeader(head, "x-amz-copy-source: " + path)) << head;
    EXPECT_TRUE(HasHeader(head, "x-amz-metadata-directive: replace")) << head;
    EXPECT_TRUE(HasHeader(head, "content-type: image/png")) << head;
    EXPECT_TRUE(
        HasHeader(head, std::string("x-amz-acl: ") + (is_public ? "public-read" : "private")))
        << head;
    // The object keeps its bytes and its content type.
    HttpReply object = Fetch(client_->GetPublicURL(key));
    ASSERT_EQ(object.status, 200) << object.body;
    EXPECT_EQ(object.body, "front");
    EXPECT_EQ(object.Header("Content-Type"), "image/png");
  }

  // The upload itself went out with its ACL and content type, signed.
  const auto puts = RequestsStartingWith(*relay_, "PUT " + path + " ");
  ASSERT_EQ(puts.size(), 3u);
  EXPECT_TRUE(HasHeader(puts[0], "x-amz-acl: public-read")) << puts[0];
  EXPECT_TRUE(HasHeader(puts[0], "content-type: image/png")) << puts[0];
  EXPECT_NE(puts[0].find("signedheaders=content-type;host;x-amz-acl;"), std::string::npos)
      << puts[0];
  EXPECT_EQ(puts[0].find("x-amz-copy-source"), std::string::npos) << puts[0];
}

TEST_F(S3StoreTest, SetAccessFailsWhenTheStoreRefuses) {
  // No such object.
  auto missing = client_->SetAccess(prefix_ + "gone.png", false, "image/png");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("CopyObject failed with status 404: "))
      << missing.error().message;
  EXPECT_NE(missing.error().message.find("NoSuchKey"), std::string::npos)
      << missing.error().message;

  // No store listening.
  const std::string key = prefix_ + "away.png";
  ASSERT_TRUE(client_->UploadFile(key, "away", true, "image/png"));
  relay_->Stop();
  auto away = client_->SetAccess(key, false, "image/png");
  ASSERT_FALSE(away);
  EXPECT_TRUE(away.error().message.starts_with("CopyObject request failed: "))
      << away.error().message;
}

}  // namespace
}  // namespace korvel
