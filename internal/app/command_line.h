#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "internal/app/journal_command.h"
#include "internal/app/superadmin.h"
#include "internal/util/error.h"

namespace korvel::app {

// What `korvel-pos [command] [options]` asks for.
struct CommandLine {
  enum class Command { kServe, kMigrate, kCreateSuperAdmin, kVerifyJournal, kHelp, kVersion };
  Command command = Command::kServe;
  // The options of create-superadmin (its password comes from standard input).
  SuperAdminInput superadmin;
  // The journals verify-journal checks.
  JournalTarget journal;
};

// Reads the arguments after the program's name. `-h`/`--help` anywhere asks for the help and
// `--version` for the version; otherwise an unknown command or option, a missing value or a
// missing required option is an error whose text names it (the caller prints the usage).
Result<CommandLine> ParseCommandLine(std::span<const std::string_view> args);

// The commands and their options, as printed for --help and after a usage error.
std::string Usage();

// The start lines that say which run mode ENV_MODE resolved to (and why, when it fell back to
// development) and which configuration file was read.
std::vector<std::string> ConfigurationLines(const config::ConfigSource& source);

}  // namespace korvel::app
