/*
 * Passes journal reads to the processor and checks the day range of an export first. Listing and
 * verifying go straight through, and their errors come back as the processor made them. An export
 * parses both days, compares them and then hands over a widened range.
 */
#include "internal/service/journal_service.h"

#include <chrono>
#include <utility>

#include "internal/constants/journal_codes.h"
#include "internal/util/time.h"

namespace korvel::service {

namespace {

// Returns the bare unexpected so that both Day and ExportJournal, whose value types differ, can
// return it directly.
std::unexpected<Error> Refused(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeJournalQueryInvalid;
  return Fail(std::move(err));
}

// Midnight UTC of a YYYY-MM-DD day.
Result<util::Time> Day(const std::string& text, const char* key) {
  // `key` names the request field, so the caller learns which of the two days was unreadable.
  auto day = util::ParseDate(text);
  if (!day) return Refused(std::string(key) + " must be a day written YYYY-MM-DD");
  return *day;
}

}  // namespace

class JournalServiceImpl final : public JournalService {
 public:
  explicit JournalServiceImpl(const processor::JournalProcessor& processor)
      : processor_(processor) {}

  Result<models::ListJournalResponse> ListJournal(
      const util::Uuid& organization_id, const models::ListJournalRequest& req) const override {
    return processor_.List(organization_id, req);
  }

  Result<models::VerifyJournalResponse> VerifyJournal(
      const util::Uuid& organization_id, const models::VerifyJournalRequest& req) const override {
    return processor_.Verify(organization_id, req.outlet_id);
  }

  Result<std::string> ExportJournal(const util::Uuid& organization_id,
                                    const models::ExportJournalRequest& req) const override {
    KORVEL_TRY(const util::Time from, Day(req.date_from, "date_from"));
    KORVEL_TRY(const util::Time to, Day(req.date_to, "date_to"));
    // Compared before the extra day is added, so equal days pass: from the 5th to the 5th becomes
    // midnight of the 5th to midnight of the 6th.
    if (from > to) return Refused("date_from cannot be after date_to");
    // Both days whole.
    return processor_.Export(organization_id, req.outlet_id, from, to + std::chrono::days(1));
  }

 private:
  // Not owned; it must outlive the service.
  const processor::JournalProcessor& processor_;
};

std::unique_ptr<JournalService> NewJournalService(const processor::JournalProcessor& processor) {
  return std::make_unique<JournalServiceImpl>(processor);
}

}  // namespace korvel::service
