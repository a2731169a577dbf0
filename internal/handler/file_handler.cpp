/*
 * Serves uploads, lookups, updates and listings of files, answering through the shared
 * Transformer. Each handler takes the organization, and where needed the user, from the request
 * context and then checks its input. Rejected input goes through Refuse with status 400, and a
 * service result goes through Reply, which picks the success or the failure form. Both write the
 * response, so a handler must return after Refuse and call Reply last.
 */
#include "internal/handler/file_handler.h"

#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/http/binding.h"
#include "internal/util/fields.h"
#include "internal/util/multipart.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidFileID = "Invalid file ID";

std::string LogLine(std::string_view method, std::string_view text) {
  return std::string(method) + " -> " + std::string(text);
}

// Writes the failure reply and logs it as "<method> -> <message>".
void Refuse(const util::Transformer& transformer, http::Response& res,
            const logger::ContextLogger& log, std::string_view method, int status,
            const std::string& message, const Error& err) {
  // The error itself goes to the log and to the transformer, while the message is the same in both
  // places.
  log.Errorf(err, LogLine(method, message));
  transformer.Error(res, status, message, err);
}

std::optional<util::Uuid> PathFileID(const util::Transformer& transformer, http::Request& req,
                                     http::Response& res, const logger::ContextLogger& log,
                                     std::string_view method) {
  // On a bad id the 400 reply is written here, so callers only need to return when they get
  // nullopt.
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    Refuse(transformer, res, log, method, 400, kInvalidFileID, id.error());
    return std::nullopt;
  }
  return *id;
}

template <class T>
void Reply(const util::Transformer& transformer, http::Response& res,
           const logger::ContextLogger& log, std::string_view method, const Result<T>& result,
           int success_status, const std::string& success_message,
           const std::string& failure_message) {
  // A failed service call is answered with 500 whatever its error was, because the error's code is
  // not consulted. The result may be dereferenced only after this check.
  if (!result) {
    Refuse(transformer, res, log, method, 500, failure_message, result.error());
    return;
  }
  log.Infof(LogLine(method, success_message));
  transformer.Success(res, success_status, success_message, fields::ToJson(*result));
}

}  // namespace

void FileHandler::UploadFile(http::Request& req, http::Response& res) const {
  const std::string method = "FileHandler::UploadFile";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // The Content-Type header is needed along with the body because it carries the boundary that
  // separates the parts of a multipart form.
  auto form = util::ParseMultipartForm(req.Header("Content-Type"), req.body);
  if (!form) {
    Refuse(transformer_, res, log, method, 400, "File is required", form.error());
    return;
  }
  const util::FormPart* part = form->File("file");
  // A form that parses but lacks this part gets the same message as one that does not parse; only
  // the attached error tells the two cases apart.
  if (part == nullptr) {
    Refuse(transformer_, res, log, method, 400, "File is required",
           Error("the form has no file part \"file\""));
    return;
  }
  contract::UploadFileRequest upload;
  // An empty file_type counts as absent, so the request keeps its default value instead of an
  // empty string.
  if (auto file_type = form->Value("file_type"); file_type && !file_type->empty()) {
    upload.file_type = *file_type;
  }
  // Absence leaves is_public at its default, but a field that is present is parsed even when its
  // text is empty.
  if (auto is_public = form->Value("is_public"))
    upload.is_public = binding::ParseBoolText(*is_public);
  // Only the form fields are validated at this point; the file's name, type and content are not
  // passed to the validator.
  if (auto valid = validator_.ValidateUploadFileRequest(upload); !valid) {
    Refuse(transformer_, res, log, method, 400, "Validation failed", valid.error());
    return;
  }
  // Dereferencing the filename relies on File() returning only parts that have one.
  contract::UploadedFile file{*part->filename, part->content_type, part->content};
  // A new file is answered with 201, while the other handlers here answer success with 200.
  Reply(transformer_, res, log, method,
        service_.UploadFile(file, upload, info.OrganizationID, info.UserID), 201,
        "File uploaded successfully", "Failed to upload file");
}

void FileHandler::GetFileByID(http::Request& req, http::Response& res) const {
  const std::string method = "FileHandler::GetFileByID";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathFileID(transformer_, req, res, log, method);
  if (!id) return;
  // The organization goes first and the file id second, the reverse of the order CustomerHandler
  // uses with its service.
  Reply(transformer_, res, log, method, service_.GetFileByID(info.OrganizationID, *id), 200,
        "File retrieved successfully", "Failed to get file");
}

void FileHandler::UpdateFile(http::Request& req, http::Response& res) const {
  const std::string method = "FileHandler::UpdateFile";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathFileID(transformer_, req, res, log, method);
  if (!id) return;
  // The body is read only after the path id has parsed, so a bad id is reported before a bad body.
  auto body = contract::BindUpdateFileRequest(req.body);
  if (!body) {
    Refuse(transformer_, res, log, method, 400, "Invalid request body", body.error());
    return;
  }
  Reply(transformer_, res, log, method, service_.UpdateFile(info.OrganizationID, *id, *body), 200,
        "File updated successfully", "Failed to update file");
}

void FileHandler::GetFilesByOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "FileHandler::GetFilesByOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  Reply(transformer_, res, log, method, service_.GetFileByOrganizationID(info.OrganizationID), 200,
        "Files retrieved successfully", "Failed to get files by organization");
}

void FileHandler::GetFilesByUser(http::Request& req, http::Response& res) const {
  const std::string method = "FileHandler::GetFilesByUser";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // The user is the caller from the context, so this route lists the caller's own files and takes
  // no user id from the request.
  Reply(transformer_, res, log, method, service_.GetFileByUserID(info.OrganizationID, info.UserID),
        200, "Files retrieved successfully", "Failed to get files by user");
}

}  // namespace korvel::handler
