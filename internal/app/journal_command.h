#pragma once

#include <iosfwd>

namespace korvel::app {

// `korvel-pos verify-journal --outlet ID` or `korvel-pos verify-journal --all`: recomputes the
// sales journal chain of one outlet, or of every outlet that has one, in the database of
// ENV_MODE's configuration, and prints one line per outlet on `out`:
//   outlet ID: verified, last seq N, last hash H
//   outlet ID: first bad seq N (hash mismatch | sequence gap | chain broken)
// Returns 0 when every chain is intact, 1 when one is not, 2 (with a message on `err`) when
// the arguments are wrong or the database cannot be read.
int RunVerifyJournal(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace korvel::app
