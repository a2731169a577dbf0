/*
 * Answers the three journal routes along one path: bind the query, check it with the validator,
 * call the service for the caller's organization, write the reply. The JournalCall made first in
 * each route carries the request, reply and log through these steps. Its Checked writes the
 * refusal itself and gives nullopt, so a route that gets nullopt must return without writing more.
 * List and verify end in Answer with the envelope; export sends CSV on success and an error
 * envelope on failure.
 */
#include "internal/handler/journal_handler.h"

#include <optional>
#include <string>
#include <string_view>

#include "internal/constants/http_errors.h"
#include "internal/constants/journal_codes.h"
#include "internal/handler/operation_reply.h"
#include "internal/http/binding.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

// Gives binder and validator failures one common code, so a query that does not parse and one that
// breaks a rule get the same status and differ only in their message.
Error QueryError(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeJournalQueryInvalid;
  return err;
}

class JournalCall : public OperationReply {
 public:
  JournalCall(http::Request& req, http::Response& res, std::string_view operation)
      : OperationReply(req, res, "JournalHandler::" + std::string(operation)) {}

  // Logs the failure and answers it with its code's status; a failure without a code is
  // "internal_error".
  void Refuse(const Error& err, std::string_view log_text) const {
    // The code also picks the HTTP status, so an empty one is replaced before the lookup: an error
    // without a code goes out as internal_error, while journal_outlet_not_found keeps its own
    // status.
    const std::string code = err.code.empty() ? constants::kCodeInternalError : err.code;
    Log().Errorf(err.message, Method() + " -> " + std::string(log_text));
    util::WriteResponse(
        Res(), Req(),
        contract::BuildErrorResponse({contract::NewResponseError(code, Method(), err.message)}),
        constants::HttpStatusForCode(code), Method());
  }

  // The query bound and checked, or nullopt once refused.
  template <class Query, class Validator>
  std::optional<Query> Checked(Result<Query> query, const Validator& validator) const {
    if (!query) {
      Refuse(QueryError(query.error().message), "query binding failed");
      return std::nullopt;
    }
    if (auto valid = validator.Validate(*query); !valid) {
      Refuse(QueryError(valid.error().message), "query validation failed");
      return std::nullopt;
    }
    return std::move(*query);
  }

  template <class Reply>
  void Answer(const Result<Reply>& reply, std::string_view done) const {
    if (!reply) return Refuse(reply.error(), "request failed");
    LogSuccess(done);
    Send(contract::BuildSuccessResponse(*reply));
  }
};

// An absent or empty outlet_id is left nil for the "required" rule; any other value must be
// an id.
Result<util::Uuid> BindOutlet(const http::Request& req) {
  auto raw = binding::QueryString(req, "outlet_id");
  if (!raw || raw->empty()) return util::Uuid();
  auto id = util::Uuid::Parse(*raw);
  if (!id) return Fail("query: field \"outlet_id\": " + id.error().message);
  return *id;
}

Result<models::ListJournalRequest> BindListQuery(const http::Request& req) {
  models::ListJournalRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  // Without parameters the list starts at sequence 1 with a limit of 100; a value that is no
  // integer fails the binding.
  KORVEL_TRY(out.from_seq, binding::QueryIntStrict(req, "from_seq", 1));
  KORVEL_TRY(out.limit, binding::QueryIntStrict(req, "limit", 100));
  return out;
}

Result<models::VerifyJournalRequest> BindVerifyQuery(const http::Request& req) {
  models::VerifyJournalRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  return out;
}

Result<models::ExportJournalRequest> BindExportQuery(const http::Request& req) {
  models::ExportJournalRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  // Dates stay text here: an absent one becomes empty and is left to the validator, and
  // ExportJournal later puts the same text into the file name.
  out.date_from = binding::QueryString(req, "date_from").value_or("");
  out.date_to = binding::QueryString(req, "date_to").value_or("");
  return out;
}

}  // namespace

void JournalHandler::ListJournal(http::Request& req, http::Response& res) const {
  JournalCall op(req, res, "ListJournal");
  auto query = op.Checked(BindListQuery(req), validator_);
  if (!query) return;
  op.Answer(service_.ListJournal(op.Info().OrganizationID, *query), "journal listed");
}

void JournalHandler::VerifyJournal(http::Request& req, http::Response& res) const {
  JournalCall op(req, res, "VerifyJournal");
  auto query = op.Checked(BindVerifyQuery(req), validator_);
  if (!query) return;
  op.Answer(service_.VerifyJournal(op.Info().OrganizationID, *query), "journal verified");
}

void JournalHandler::ExportJournal(http::Request& req, http::Response& res) const {
  JournalCall op(req, res, "ExportJournal");
  auto query = op.Checked(BindExportQuery(req), validator_);
  if (!query) return;
  auto csv = service_.ExportJournal(op.Info().OrganizationID, *query);
  // The CSV headers are set only past this check; set earlier, they would label the error envelope
  // as a CSV attachment.
  if (!csv) return op.Refuse(csv.error(), "request failed");
  op.LogSuccess("journal exported");
  res.SetHeader("Content-Type", "text/csv; charset=utf-8");
  // For outlet U, date_from A and date_to B the download is named journal-U-A-B.csv.
  res.SetHeader("Content-Disposition", "attachment; filename=\"journal-" +
                                           query->outlet_id.ToString() + "-" + query->date_from +
                                           "-" + query->date_to + ".csv\"");
  res.Write(200, std::move(*csv));
}

}  // namespace korvel::handler
