#pragma once

#include "internal/http/http.h"
#include "internal/service/journal_service.h"
#include "internal/validator/journal_validator.h"

namespace korvel::handler {

// The sales journal routes under /journal, for the caller's organization. Replies are the
// envelope with word codes and the operation's name as entity; refusals answer 400
// (journal_query_invalid), 404 (journal_outlet_not_found) and 422 (journal_range_too_large),
// any other failure 500 (internal_error). The export answers CSV.
class JournalHandler {
 public:
  JournalHandler(const service::JournalService& service,
                 const validator::JournalValidator& validator)
      : service_(service), validator_(validator) {}

  void ListJournal(http::Request& req, http::Response& res) const;
  void VerifyJournal(http::Request& req, http::Response& res) const;
  void ExportJournal(http::Request& req, http::Response& res) const;

 private:
  const service::JournalService& service_;
  const validator::JournalValidator& validator_;
};

}  // namespace korvel::handler
