#include "internal/service/journal_service_impl.h"

#include <chrono>
#include <utility>

#include "internal/constants/journal_codes.h"
#include "internal/util/time.h"

namespace korvel::service {

namespace {

std::unexpected<Error> Refused(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeJournalQueryInvalid;
  return Fail(std::move(err));
}

// Midnight UTC of a YYYY-MM-DD day.
Result<util::Time> Day(const std::string& text, const char* key) {
  auto day = util::ParseDate(text);
  if (!day) return Refused(std::string(key) + " must be a day written YYYY-MM-DD");
  return *day;
}

}  // namespace

Result<models::ListJournalResponse> JournalServiceImpl::ListJournal(
    const util::Uuid& organization_id, const models::ListJournalRequest& req) const {
  return processor_.List(organization_id, req);
}

Result<models::VerifyJournalResponse> JournalServiceImpl::VerifyJournal(
    const util::Uuid& organization_id, const models::VerifyJournalRequest& req) const {
  return processor_.Verify(organization_id, req.outlet_id);
}

Result<std::string> JournalServiceImpl::ExportJournal(
    const util::Uuid& organization_id, const models::ExportJournalRequest& req) const {
  KORVEL_TRY(const util::Time from, Day(req.date_from, "date_from"));
  KORVEL_TRY(const util::Time to, Day(req.date_to, "date_to"));
  if (from > to) return Refused("date_from cannot be after date_to");
  // Both days whole.
  return processor_.Export(organization_id, req.outlet_id, from, to + std::chrono::days(1));
}

}  // namespace korvel::service
