/*
 * Turns command-line arguments into a choice of one outlet or all of them, then checks the journal
 * chain of each chosen outlet against the database and prints one verdict line per outlet. Parsing
 * has to succeed first, because the run dereferences the outlet ID whenever all is not set.
 * Verdicts go to one stream and failures to the other, and the returned status sums up the run.
 */
#include "internal/app/journal_command.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "internal/db/postgres.h"
#include "internal/logger/logger.h"
#include "internal/processor/journal_processor.h"
#include "internal/repository/journal_repository.h"

namespace korvel::app {

Status ParseJournalTarget(std::span<const std::string_view> args, JournalTarget& target) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--all") {
      target.all = true;
      continue;
    }
    std::string_view value;
    if (arg.starts_with("--outlet=")) {
      // Skips the 9 characters of "--outlet="; an empty rest still goes to the UUID parser.
      value = arg.substr(9);
    } else if (arg == "--outlet" && i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, so "--outlet --all" tries to parse "--all"
      // as an ID. A repeated --outlet overwrites the earlier one.
      value = args[++i];
    } else if (arg == "--outlet") {
      return Fail("verify-journal: missing value for --outlet");
    } else {
      return Fail("verify-journal: unknown argument: " + std::string(arg));
    }
    auto id = util::Uuid::Parse(value);
    if (!id) return Fail("verify-journal: --outlet: " + id.error().message);
    target.outlet = *id;
  }
  // Equal means both were given or neither was.
  if (target.all == target.outlet.has_value()) {
    return Fail("verify-journal: give either --outlet ID or --all");
  }
  return {};
}

// Returns 0 when no chain is bad, including when there are no outlets, 1 when at least one is bad,
// and 2 when the database can't be opened or read.
int RunVerifyJournal(const JournalTarget& target, std::ostream& out, std::ostream& err) {
  const config::Config& cfg = config::LoadConfig();
  logger::Setup("fatal", cfg.log.log_format);
  db::PoolOptions options;
  options.max_idle = 1;
  options.max_open = 1;
  auto database = db::Database::Open(cfg.database.LibpqConnectionString(), options);
  if (!database) {
    err << "verify-journal: failed to connect to the database: " << database.error().message
        << "\n";
    return 2;
  }
  const std::unique_ptr<repository::JournalRepository> journal = repository::NewJournalRepository();
  std::vector<util::Uuid> outlets;
  if (target.all) {
    auto found = journal->Outlets(**database);
    if (!found) {
      err << "verify-journal: failed to list the journals: " << found.error().message << "\n";
      return 2;
    }
    outlets = std::move(*found);
  } else {
    outlets.push_back(*target.outlet);
  }
  if (outlets.empty()) out << "no outlet has journal records\n";
  int status = 0;
  for (const auto& outlet : outlets) {
    auto verdict = processor::VerifyJournalChain(**database, *journal, outlet);
    if (!verdict) {
      err << "verify-journal: outlet " << outlet.ToString()
          << ": failed to read the journal: " << verdict.error().message << "\n";
      // Ends the run at once, so 2 overrides a 1 from an earlier outlet and the remaining outlets
      // go unchecked.
      return 2;
    }
    out << "outlet " << outlet.ToString() << ": ";
    if (verdict->verified) {
      out << "verified, last seq " << verdict->last_seq.value_or(0) << ", last hash "
          << verdict->last_hash.value_or("") << "\n";
    } else {
      out << "first bad seq " << verdict->first_bad_seq.value_or(0) << " ("
          << verdict->reason.value_or("") << ")\n";
      // The loop goes on, so one bad chain doesn't hide the verdicts of later outlets.
      status = 1;
    }
  }
  out.flush();
  return status;
}

}  // namespace korvel::app
