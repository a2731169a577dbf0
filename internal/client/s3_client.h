#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "internal/client/sigv4.h"
#include "internal/util/error.h"

namespace korvel::client {

// The object store as the file processor sees it.
class FileClient {
 public:
  virtual ~FileClient() = default;
  // Writes `bytes` as the object `key` (a key starting with '/') with the canned access
  // control "public-read", or "private" when `is_public` is false, served with the content
  // type `content_type`. Gives the object's public address.
  virtual Result<std::string> UploadFile(const std::string& key, std::string_view bytes,
                                         bool is_public, const std::string& content_type) const = 0;
  // Gives the stored object `key` the canned access control "public-read" or "private"; it
  // keeps its bytes and is served with `content_type`. Fails when the store refuses.
  virtual Status SetAccess(const std::string& key, bool is_public,
                           const std::string& content_type) const = 0;
  // "" for an empty key, else host URL + bucket name + the key percent-encoded as a path.
  virtual std::string GetPublicURL(const std::string& key) const = 0;
  // Removes the object `key`: takes back an object whose record could not be kept. A key
  // without an object is no error.
  virtual Status DeleteFile(const std::string& key) const = 0;
};

// One request to the store ready to send: the address and every header, Authorization
// included.
struct PutObjectRequest {
  std::string url;
  std::vector<sigv4::Header> headers;
};

// The Content-Type an object is written with: the upload's media type when it is printable
// ASCII (anything else could not travel as a header), else "application/octet-stream".
std::string StoredContentType(std::string_view mime_type);

// Where and as whom the client talks to the store.
struct S3Settings {
  std::string scheme;     // "http" or "https"
  std::string authority;  // host[:port] as written in the endpoint; also the Host header
  std::string base_path;  // a path prefix of the endpoint without a trailing slash, often ""
  std::string bucket;
  std::string access_key;
  std::string secret;
  std::string host_url;
  std::string region = "us-east-1";
};

// The client made from the s3 section: static credentials, the endpoint, region "us-east-1".
// Fails when the endpoint, the bucket or a key is missing, or the endpoint is not an http(s)
// address.
Result<std::unique_ptr<FileClient>> NewFileClient(const config::S3Config& cfg);

// The public address of `key`: "" for an empty key, else host URL + bucket name + the key
// percent-encoded as a path.
std::string PublicURL(const S3Settings& settings, const std::string& key);

// The signed PutObject request for `key`, stamped `now`. The path is "/<bucket>/<key without
// its leading slash>"; the payload hash, the canned access control and the content type
// (StoredContentType) are signed.
PutObjectRequest SignedPutObject(const S3Settings& settings, const std::string& key,
                                 std::string_view bytes, bool is_public,
                                 const std::string& content_type,
                                 std::chrono::system_clock::time_point now);

// The signed CopyObject request that copies `key` onto itself with the canned access control
// and the content type given, its other metadata replaced (the service sets none). S3 takes
// this as well as PutObjectAcl, which not every S3-compatible store implements (the local test
// store does not).
PutObjectRequest SignedSetAccess(const S3Settings& settings, const std::string& key, bool is_public,
                                 const std::string& content_type,
                                 std::chrono::system_clock::time_point now);

// The signed DeleteObject request for `key`, stamped `now`; the payload is empty.
PutObjectRequest SignedDeleteObject(const S3Settings& settings, const std::string& key,
                                    std::chrono::system_clock::time_point now);

// Splits an endpoint ("http://127.0.0.1:4569", "https://s3.example.com/prefix") into the
// scheme, authority and path prefix of `settings`. An endpoint without a scheme is https.
Status ParseEndpoint(std::string_view endpoint, S3Settings& settings);

}  // namespace korvel::client
