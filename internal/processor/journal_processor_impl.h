/*
 * Declares the class behind the JournalProcessor interface, which works through references to two
 * repositories and the database handed in at construction and keeps no other state.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/journal_processor.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/outlet_repository.h"

namespace korvel::processor {

class JournalProcessorImpl final : public JournalProcessor {
 public:
  JournalProcessorImpl(const repository::JournalRepository& journal,
                       const repository::OutletRepository& outlets, db::Database& database)
      : journal_(journal), outlets_(outlets), db_(database) {}

  Result<models::ListJournalResponse> List(const util::Uuid& organization_id,
                                           const models::ListJournalRequest& req) const override;
  Result<models::VerifyJournalResponse> Verify(const util::Uuid& organization_id,
                                               const util::Uuid& outlet_id) const override;
  Result<std::string> Export(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                             util::Time from, util::Time to) const override;

 private:
  // The outlet is the organization's; else the error journal_outlet_not_found.
  Status CheckOutlet(const util::Uuid& organization_id, const util::Uuid& outlet_id) const;

  // None of the three is owned: whoever builds the processor must keep them alive for as long as
  // it is used.
  const repository::JournalRepository& journal_;
  const repository::OutletRepository& outlets_;
  // Non-const, yet usable from the const operations, since a const object does not make what its
  // reference members refer to const.
  db::Database& db_;
};

}  // namespace korvel::processor
