#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/client/s3_client.h"

namespace korvel::client {

// S3 PutObject over libcurl, path-style (the bucket is the first path segment), signed with
// Signature Version 4 for the service "s3".
class S3FileClientImpl final : public FileClient {
 public:
  explicit S3FileClientImpl(S3Settings settings) : settings_(std::move(settings)) {}

  Result<std::string> UploadFile(const std::string& key, std::string_view bytes,
                                 bool is_public) const override;
  std::string GetPublicURL(const std::string& key) const override;
  Status DeleteFile(const std::string& key) const override;

  // The signed DeleteObject request for `key`, stamped `now`; the payload is empty.
  PutObjectRequest BuildDeleteObject(const std::string& key,
                                     std::chrono::system_clock::time_point now) const;

  // The signed request for `key`, stamped `now`. The path is "/<bucket>/<key without its
  // leading slash>"; the payload hash is signed, and no content type is sent.
  PutObjectRequest BuildPutObject(const std::string& key, std::string_view bytes, bool is_public,
                                  std::chrono::system_clock::time_point now) const;

 private:
  S3Settings settings_;
};

}  // namespace korvel::client
