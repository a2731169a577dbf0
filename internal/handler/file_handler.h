#pragma once

#include "internal/http/http.h"
#include "internal/http/transformer.h"
#include "internal/service/file_service.h"
#include "internal/validator/file_validator.h"

namespace korvel::handler {

// Routes under /files. They answer with the transformer object ({success, message, data} or
// {success, message, error}), not the envelope. Every operation acts within the caller's
// organization.
class FileHandler {
 public:
  FileHandler(const service::FileService& service, const validator::FileValidator& validator,
              const util::Transformer& transformer)
      : service_(service), validator_(validator), transformer_(transformer) {}

  void UploadFile(http::Request& req, http::Response& res) const;
  void GetFileByID(http::Request& req, http::Response& res) const;
  void UpdateFile(http::Request& req, http::Response& res) const;
  void GetFilesByOrganization(http::Request& req, http::Response& res) const;
  void GetFilesByUser(http::Request& req, http::Response& res) const;

 private:
  const service::FileService& service_;
  const validator::FileValidator& validator_;
  const util::Transformer& transformer_;
};

}  // namespace korvel::handler
