// Signature Version 4 against the published AWS example requests, and the PutObject and
// CopyObject requests the object-store client builds from them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "internal/client/s3_client.h"
#include "internal/client/sigv4.h"

namespace {

namespace sigv4 = korvel::client::sigv4;
using korvel::client::S3Settings;

constexpr const char* kExampleSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
constexpr const char* kExampleAccessKey = "AKIAIOSFODNN7EXAMPLE";
// The S3 examples are signed with a secret that differs from the IAM one in one character.
constexpr const char* kS3ExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

TEST(SigV4, DerivesThePublishedSigningKeys) {
  struct Case {
    const char* date;
    const char* region;
    const char* service;
    const char* key_hex;
  };
  const Case cases[] = {
      {"20120215", "us-east-1", "iam",
       "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d"},
      {"20150830", "us-east-1", "iam",
       "c4afb1cc5771d871763a393e44b703571b55cc28424d1a5e86da6ed3c154a4b9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(sigv4::HexEncode(sigv4::SigningKey(kExampleSecret, c.date, c.region, c.service)),
              c.key_hex);
  }
}

// The IAM ListUsers example: every intermediate text of the recipe is published.
TEST(SigV4, BuildsTheIamExampleStepByStep) {
  const std::vector<sigv4::Header> headers = {
      {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
      {"Host", "iam.amazonaws.com"},
      {"X-Amz-Date", "20150830T123600Z"}};
  const std::string canonical = sigv4::CanonicalRequest(
      "GET", "/", "Action=ListUsers&Version=2010-05-08", headers, sigv4::kEmptyPayloadHash);
  EXPECT_EQ(canonical,
            "GET\n/\nAction=ListUsers&Version=2010-05-08\n"
            "content-type:application/x-www-form-urlencoded; charset=utf-8\n"
            "host:iam.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
            "content-type;host;x-amz-date\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sigv4::Sha256Hex(canonical),
            "f536975d06c0309214f805bb90ccff089219ecd68b2577efef23edd43b7e1a59");

  const std::string scope = sigv4::CredentialScope("20150830", "us-east-1", "iam");
  const std::string to_sign = sigv4::StringToSign("20150830T123600Z", scope, canonical);
  EXPECT_EQ(to_sign,
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/iam/aws4_request\n"
            "f536975d06c0309214f805bb90ccff089219ecd68b2577efef23edd43b7e1a59");
  EXPECT_EQ(
      sigv4::Signature(sigv4::SigningKey(kExampleSecret, "20150830", "us-east-1", "iam"), to_sign),
      "5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7");
}

// The S3 examples of header-based authentication (bucket examplebucket, 2013-05-24).
TEST(SigV4, SignsThePublishedS3Examples) {
  const std::string host = "examplebucket.s3.amazonaws.com";
  const std::string date = "20130524T000000Z";
  const std::string put_payload_hash = sigv4::Sha256Hex("Welcome to Amazon S3.");
  EXPECT_EQ(put_payload_hash, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");

  struct Case {
    const char* name;
    std::string method;
    std::string uri;
    std::string query;
    std::vector<sigv4::Header> headers;
    std::string payload_hash;
    const char* signature;
  };
  const std::string empty(sigv4::kEmptyPayloadHash);
  const std::vector<Case> cases = {
      {"GET Object",
       "GET",
       "/test.txt",
       "",
       {{"Host", host},
        {"Range", "bytes=0-9"},
        {"x-amz-content-sha256", empty},
        {"x-amz-date", date}},
       empty,
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT Object",
       "PUT",
       "/" + sigv4::UriEncode("test$file.text", true),
       "",
       {{"Host", host},
        {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
        {"x-amz-date", date},
        {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
        {"x-amz-content-sha256", put_payload_hash}},
       put_payload_hash,
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET Bucket lifecycle",
       "GET",
       "/",
       "lifecycle=",
       {{"Host", host}, {"x-amz-date", date}, {"x-amz-content-sha256", empty}},
       empty,
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"GET Bucket objects",
       "GET",
       "/",
       "max-keys=2&prefix=J",
       {{"Host", host}, {"x-amz-date", date}, {"x-amz-content-sha256", empty}},
       empty,
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sigv4::RequestToSign request{c.method,       c.uri, c.query,     c.headers,
                                 c.payload_hash, date,  "us-east-1", "s3"};
    std::string canonical =
        sigv4::CanonicalRequest(c.method, c.uri, c.query, c.headers, c.payload_hash);
    if (std::string(c.name) == "GET Object") {
      EXPECT_EQ(sigv4::Sha256Hex(canonical),
                "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    }
    std::string to_sign =
        sigv4::StringToSign(date, sigv4::CredentialScope("20130524", "us-east-1", "s3"), canonical);
    EXPECT_EQ(sigv4::Signature(sigv4::SigningKey(kS3ExampleSecret, "20130524", "us-east-1", "s3"),
                               to_sign),
              c.signature);
    std::string authorization =
        sigv4::AuthorizationHeader(request, kExampleAccessKey, kS3ExampleSecret);
    EXPECT_EQ(authorization.rfind("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/"
                                  "us-east-1/s3/aws4_request, SignedHeaders=",
                                  0),
              0u)
        << authorization;
    EXPECT_TRUE(authorization.ends_with(std::string(", Signature=") + c.signature))
        << authorization;
  }
}

TEST(SigV4, CanonicalHeadersAreLowerCaseTrimmedAndSorted) {
  auto canonical = sigv4::CanonicalHeaders(
      {{"X-Amz-Date", " 20130524T000000Z "}, {"Host", "h"}, {"My-Header", "a   b  c"}});
  ASSERT_EQ(canonical.size(), 3u);
  EXPECT_EQ(canonical[0], (sigv4::Header{"host", "h"}));
  EXPECT_EQ(canonical[1], (sigv4::Header{"my-header", "a b c"}));
  EXPECT_EQ(canonical[2], (sigv4::Header{"x-amz-date", "20130524T000000Z"}));
  EXPECT_EQ(sigv4::SignedHeaders(canonical), "host;my-header;x-amz-date");
}

TEST(SigV4, UriEncodingKeepsOnlyUnreservedBytes) {
  struct Case {
    const char* text;
    bool keep_slash;
    const char* encoded;
  };
  const Case cases[] = {
      {"AZaz09-_.~", false, "AZaz09-_.~"},         {"/public/a b+c", true, "/public/a%20b%2Bc"},
      {"/public/a b", false, "%2Fpublic%2Fa%20b"}, {"caf\xc3\xa9.png", true, "caf%C3%A9.png"},
      {"50%?#&=", true, "50%25%3F%23%26%3D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sigv4::UriEncode(c.text, c.keep_slash), c.encoded);
  }
}

S3Settings LocalSettings() {
  S3Settings s;
  s.scheme = "http";
  s.authority = "127.0.0.1:4569";
  s.bucket = "uploads";
  s.access_key = "S3RVER";
  s.secret = "S3RVER";
  s.host_url = "http://cdn.example.com/";
  return s;
}

std::string HeaderOf(const korvel::client::PutObjectRequest& request, const std::string& name) {
  for (const auto& [n, v] : request.headers) {
    if (n == name) return v;
  }
  return "<absent>";
}

TEST(S3FileClient, PutObjectCarriesTheAclAndContentTypeInItsSignature) {
  const S3Settings settings = LocalSettings();
  const auto now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours(7);
  for (bool is_public : {true, false}) {
    SCOPED_TRACE(is_public);
    auto request = korvel::client::SignedPutObject(settings, "/public/org_a b.png", "bytes",
                                                   is_public, "image/png", now);
    EXPECT_EQ(request.url, "http://127.0.0.1:4569/uploads/public/org_a%20b.png");
    EXPECT_EQ(HeaderOf(request, "x-amz-acl"), is_public ? "public-read" : "private");
    EXPECT_EQ(HeaderOf(request, "content-type"), "image/png");
    EXPECT_EQ(HeaderOf(request, "host"), "127.0.0.1:4569");
    EXPECT_EQ(HeaderOf(request, "x-amz-date"), "20240309T070000Z");
    EXPECT_EQ(HeaderOf(request, "x-amz-content-sha256"), sigv4::Sha256Hex("bytes"));

    // The signature covers the acl and the content type: recomputing it with other values
    // must differ.
    sigv4::RequestToSign signing{"PUT",
                                 "/uploads/public/org_a%20b.png",
                                 "",
                                 {{"host", "127.0.0.1:4569"},
                                  {"content-type", "image/png"},
                                  {"x-amz-acl", is_public ? "public-read" : "private"},
                                  {"x-amz-content-sha256", sigv4::Sha256Hex("bytes")},
                                  {"x-amz-date", "20240309T070000Z"}},
                                 sigv4::Sha256Hex("bytes"),
                                 "20240309T070000Z",
                                 "us-east-1",
                                 "s3"};
    EXPECT_EQ(HeaderOf(request, "authorization"),
              sigv4::AuthorizationHeader(signing, "S3RVER", "S3RVER"));
    EXPECT_NE(HeaderOf(request, "authorization")
                  .find("SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;"
                        "x-amz-date,"),
              std::string::npos);
  }
}

// Only printable ASCII travels as a header; anything else (a control character would end the
// header and start another) is stored as bytes of no particular type.
TEST(S3FileClient, ContentTypeOfTheObject) {
  struct Case {
    std::string mime_type;
    const char* stored;
  };
  const Case cases[] = {
      {"image/png", "image/png"},
      {"text/plain; charset=utf-8", "text/plain; charset=utf-8"},
      {"", "application/octet-stream"},
      {"image/png\nx-amz-acl: public-read", "application/octet-stream"},
      {"image/png\r", "application/octet-stream"},
      {"text/\x7f", "application/octet-stream"},
      {"image/\xc3\xa9", "application/octet-stream"},
  };
  const S3Settings settings = LocalSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime_type);
    EXPECT_EQ(korvel::client::StoredContentType(c.mime_type), c.stored);
    auto put = korvel::client::SignedPutObject(settings, "/public/x", "b", true, c.mime_type,
                                               std::chrono::system_clock::now());
    EXPECT_EQ(HeaderOf(put, "content-type"), c.stored);
  }
}

// The access of a stored object changes by copying it onto itself with the new canned ACL; the
// copy source names the same object, encoded as the path is.
TEST(S3FileClient, SetAccessCopiesTheObjectOntoItself) {
  S3Settings settings = LocalSettings();
  settings.base_path = "/s3";
  const auto now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours(7);
  for (bool is_public : {true, false}) {
    SCOPED_TRACE(is_public);
    auto request = korvel::client::SignedSetAccess(settings, "/public/org_a b+c.png", is_public,
                                                   "image/png", now);
    EXPECT_EQ(request.url, "http://127.0.0.1:4569/s3/uploads/public/org_a%20b%2Bc.png");
    EXPECT_EQ(HeaderOf(request, "x-amz-copy-source"), "/uploads/public/org_a%20b%2Bc.png");
    EXPECT_EQ(HeaderOf(request, "x-amz-metadata-directive"), "REPLACE");
    EXPECT_EQ(HeaderOf(request, "x-amz-acl"), is_public ? "public-read" : "private");
    EXPECT_EQ(HeaderOf(request, "content-type"), "image/png");
    EXPECT_EQ(HeaderOf(request, "x-amz-content-sha256"), sigv4::kEmptyPayloadHash);
    EXPECT_NE(HeaderOf(request, "authorization")
                  .find("SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;"
                        "x-amz-copy-source;x-amz-date;x-amz-metadata-directive,"),
              std::string::npos)
        << HeaderOf(request, "authorization");
  }
}

TEST(S3FileClient, PathHasOneSlashAfterTheBucketAndKeepsTheEndpointPrefix) {
  S3Settings settings = LocalSettings();
  ASSERT_TRUE(korvel::client::ParseEndpoint("https://store.example.com/s3/", settings));
  EXPECT_EQ(settings.scheme, "https");
  EXPECT_EQ(settings.authority, "store.example.com");
  auto request = korvel::client::SignedPutObject(settings, "/public/x.png", "", true, "image/png",
                                                 std::chrono::system_clock::now());
  EXPECT_EQ(request.url, "https://store.example.com/s3/uploads/public/x.png");
}

// The key is percent-encoded as a path: every byte but the unreserved ones and '/', so that
// '?', '#', '%' and spaces of a file name stay part of the address's path.
TEST(S3FileClient, PublicAddressIsHostUrlBucketAndEncodedKey) {
  const S3Settings settings = LocalSettings();
  struct Case {
    std::string key;
    const char* url;
  };
  const Case cases[] = {
      {"", ""},
      {"/public/o_x.png", "http://cdn.example.com/uploads/public/o_x.png"},
      {"/public/o_p9 q?x=1#frag.png",
       "http://cdn.example.com/uploads/public/o_p9%20q%3Fx%3D1%23frag.png"},
      {"/public/o_100%.png", "http://cdn.example.com/uploads/public/o_100%25.png"},
      {"/public/o_caf\xc3\xa9+1.png", "http://cdn.example.com/uploads/public/o_caf%C3%A9%2B1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(korvel::client::PublicURL(settings, c.key), c.url);
  }
}

TEST(S3FileClient, EndpointsAndMissingSettings) {
  struct EndpointCase {
    const char* endpoint;
    bool ok;
    const char* scheme;
    const char* authority;
  };
  const EndpointCase endpoints[] = {
      {"http://127.0.0.1:4569", true, "http", "127.0.0.1:4569"},
      {"HTTPS://s3.example.com", true, "https", "s3.example.com"},
      {"s3.example.com", true, "https", "s3.example.com"},
      {"ftp://s3.example.com", false, "", ""},
      {"http://", false, "", ""},
  };
  for (const EndpointCase& c : endpoints) {
    SCOPED_TRACE(c.endpoint);
    S3Settings s;
    auto parsed = korvel::client::ParseEndpoint(c.endpoint, s);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s.scheme, c.scheme);
    EXPECT_EQ(s.authority, c.authority);
  }

  korvel::config::S3Config full{"key", "secret", "http://127.0.0.1:1", "bucket", "", "", "h/"};
  EXPECT_TRUE(korvel::client::NewFileClient(full));
  auto without = [&](auto field) {
    korvel::config::S3Config cfg = full;
    cfg.*field = "";
    return korvel::client::NewFileClient(cfg).has_value();
  };
  EXPECT_FALSE(without(&korvel::config::S3Config::endpoint));
  EXPECT_FALSE(without(&korvel::config::S3Config::bucket_name));
  EXPECT_FALSE(without(&korvel::config::S3Config::access_key_id));
  EXPECT_FALSE(without(&korvel::config::S3Config::access_key_secret));
}

}  // namespace
