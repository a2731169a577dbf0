/*
 * Declares the concrete journal service, a final class that implements the three reads of
 * JournalService on top of a processor it is given.
 */
#pragma once

#include "internal/processor/journal_processor.h"
#include "internal/service/journal_service.h"

namespace korvel::service {

class JournalServiceImpl final : public JournalService {
 public:
  explicit JournalServiceImpl(const processor::JournalProcessor& processor)
      : processor_(processor) {}

  Result<models::ListJournalResponse> ListJournal(
      const util::Uuid& organization_id, const models::ListJournalRequest& req) const override;
  Result<models::VerifyJournalResponse> VerifyJournal(
      const util::Uuid& organization_id, const models::VerifyJournalRequest& req) const override;
  Result<std::string> ExportJournal(const util::Uuid& organization_id,
                                    const models::ExportJournalRequest& req) const override;

 private:
  // A reference, so the processor must outlive this object, and the object cannot be assigned to.
  const processor::JournalProcessor& processor_;
};

}  // namespace korvel::service
