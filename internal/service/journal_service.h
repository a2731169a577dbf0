#pragma once

#include <memory>
#include <string>

#include "internal/models/journal.h"
#include "internal/processor/journal_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// The journal's reads for the caller's organization. Refusals carry their code in the error
// (constants/journal_codes.h): a query that cannot be read, an outlet of no record or of
// another organization, an export over too many records; any other failure has none.
class JournalService {
 public:
  virtual ~JournalService() = default;
  virtual Result<models::ListJournalResponse> ListJournal(
      const util::Uuid& organization_id, const models::ListJournalRequest& req) const = 0;
  virtual Result<models::VerifyJournalResponse> VerifyJournal(
      const util::Uuid& organization_id, const models::VerifyJournalRequest& req) const = 0;
  // The export as CSV text.
  virtual Result<std::string> ExportJournal(const util::Uuid& organization_id,
                                            const models::ExportJournalRequest& req) const = 0;
};

std::unique_ptr<JournalService> NewJournalService(const processor::JournalProcessor& processor);

}  // namespace korvel::service
