#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::app {

// The journals `korvel-pos verify-journal` checks: one outlet's, or every outlet's that has one.
struct JournalTarget {
  bool all = false;
  std::optional<util::Uuid> outlet;
};

// Reads the options after "verify-journal": `--outlet ID` (or `--outlet=ID`) or `--all`,
// exactly one of them.
Status ParseJournalTarget(std::span<const std::string_view> args, JournalTarget& target);

// Recomputes the chain of each journal of `target` in the database of ENV_MODE's
// configuration and prints one line per outlet on `out`:
//   outlet ID: verified, last seq N, last hash H
//   outlet ID: first bad seq N (hash mismatch | sequence gap | chain broken)
// Returns 0 when every chain is intact, 1 when one is not, 2 (with a message on `err`) when the
// database cannot be read.
int RunVerifyJournal(const JournalTarget& target, std::ostream& out, std::ostream& err);

}  // namespace korvel::app
