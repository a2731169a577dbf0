#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/client/s3_client.h"

namespace korvel::client {

// S3 PutObject, CopyObject and DeleteObject over libcurl, path-style (the bucket is the first
// path segment), signed with Signature Version 4 for the service "s3".
class S3FileClientImpl final : public FileClient {
 public:
  explicit S3FileClientImpl(S3Settings settings) : settings_(std::move(settings)) {}

  Result<std::string> UploadFile(const std::string& key, std::string_view bytes, bool is_public,
                                 const std::string& content_type) const override;
  Status SetAccess(const std::string& key, bool is_public,
                   const std::string& content_type) const override;
  std::string GetPublicURL(const std::string& key) const override;
  Status DeleteFile(const std::string& key) const override;

  // The signed PutObject request for `key`, stamped `now`. The path is "/<bucket>/<key without
  // its leading slash>"; the payload hash, the canned access control and the content type
  // (StoredContentType) are signed.
  PutObjectRequest BuildPutObject(const std::string& key, std::string_view bytes, bool is_public,
                                  const std::string& content_type,
                                  std::chrono::system_clock::time_point now) const;

  // The signed CopyObject request that copies `key` onto itself with the canned access control
  // and the content type given, its other metadata replaced (the service sets none). S3 takes
  // this as well as PutObjectAcl, which not every S3-compatible store implements (the local
  // test store does not).
  PutObjectRequest BuildSetAccess(const std::string& key, bool is_public,
                                  const std::string& content_type,
                                  std::chrono::system_clock::time_point now) const;

  // The signed DeleteObject request for `key`, stamped `now`; the payload is empty.
  PutObjectRequest BuildDeleteObject(const std::string& key,
                                     std::chrono::system_clock::time_point now) const;

 private:
  // The request `method` on the object `key` with `headers` besides host, x-amz-date and
  // x-amz-content-sha256, every one of them signed.
  PutObjectRequest SignedObjectRequest(const char* method, const std::string& key,
                                       std::string payload_hash, std::vector<sigv4::Header> headers,
                                       std::chrono::system_clock::time_point now) const;
  // "/<bucket>/<key without its leading slash>", percent-encoded.
  std::string ObjectPath(const std::string& key) const;

  S3Settings settings_;
};

}  // namespace korvel::client
