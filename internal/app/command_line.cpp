/*
 * Turns the program's arguments into a CommandLine, or into an error that names the offending
 * argument, and supplies the texts printed around it. ParseCommandLine settles help and version
 * first, then picks the command by the first argument and passes the rest to that command's own
 * option parser. Nothing here runs a command or prints: callers get values and strings back.
 */
#include "internal/app/command_line.h"

#include <algorithm>

#include "internal/util/strings.h"

namespace korvel::app {

namespace {

// Matches the whole argument, so "--help=x" does not count as a request for help.
bool IsHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// "--flag value" or "--flag=value" for the flags of create-superadmin that take a value.
Status ParseSuperAdmin(std::span<const std::string_view> args, SuperAdminInput& input) {
  // The index also moves inside the body, when a flag takes the next argument as its value. A
  // repeated flag overwrites the earlier value.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Without '=', find gives npos and substr keeps the whole argument; "--name=Ann" gives
    // "--name".
    std::string_view flag = arg.substr(0, arg.find('='));
    // Compares arg rather than flag, so "--reset-password=yes" is refused as unknown.
    if (arg == "--reset-password") {
      input.reset_password = true;
      continue;
    }
    std::string* target = nullptr;
    if (flag == "--email") {
      target = &input.email;
    } else if (flag == "--name") {
      target = &input.name;
    } else {
      return Fail("create-superadmin: unknown argument: " + std::string(arg));
    }
    // A shorter flag means '=' was found. Only the first one splits: "--name=a=b" gives "a=b", and
    // "--name=" gives an empty value.
    if (flag.size() < arg.size()) {
      *target = std::string(arg.substr(flag.size() + 1));
    } else if (i + 1 < args.size()) {
      *target = std::string(args[++i]);
    } else {
      return Fail("create-superadmin: missing value for " + std::string(flag));
    }
  }
  // Trim serves only the check; the value is stored as typed.
  if (util::Trim(input.email).empty()) return Fail("create-superadmin: --email is required");
  // A reset keeps the stored name unless a new one is given.
  if (!input.reset_password && util::Trim(input.name).empty()) {
    return Fail("create-superadmin: --name is required");
  }
  return {};
}

}  // namespace

Result<CommandLine> ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  // Scans all arguments before any parsing, so "serve --help" gives help rather than an
  // unknown-argument error, and help wins over --version.
  if (std::any_of(args.begin(), args.end(), IsHelp)) {
    line.command = CommandLine::Command::kHelp;
    return line;
  }
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    line.command = CommandLine::Command::kVersion;
    return line;
  }
  // The command keeps its default, kServe.
  if (args.empty()) return line;
  std::string_view command = args.front();
  auto rest = args.subspan(1);
  if (command == "serve" || command == "migrate") {
    if (!rest.empty()) {
      return Fail(std::string(command) + ": unknown argument: " + std::string(rest.front()));
    }
    // Serve needs no assignment, being the default.
    if (command == "migrate") line.command = CommandLine::Command::kMigrate;
    return line;
  }
  if (command == "verify-journal") {
    line.command = CommandLine::Command::kVerifyJournal;
    KORVEL_CHECK(ParseJournalTarget(rest, line.journal));
    return line;
  }
  if (command == "create-superadmin") {
    line.command = CommandLine::Command::kCreateSuperAdmin;
    KORVEL_CHECK(ParseSuperAdmin(rest, line.superadmin));
    return line;
  }
  return Fail("unknown command: " + std::string(command));
}

// Adjacent literals join into one string. Keep it in step with the parsers by hand.
std::string Usage() {
  return "usage: korvel-pos [command] [options]\n"
         "\n"
         "commands:\n"
         "  serve              serve the HTTP API (the default when no command is given)\n"
         "  migrate            apply the built-in database schema and print what it created\n"
         "  create-superadmin  create the platform administrator; the password is read as one\n"
         "                     line from standard input\n"
         "      --email EMAIL      the administrator's e-mail address (required)\n"
         "      --name NAME        the administrator's name (required for a new user)\n"
         "      --reset-password   give the existing user of that e-mail a new password (and\n"
         "                         the name, when given) instead of refusing the address\n"
         "  verify-journal     recompute sales journal chains; exits 1 when one is broken\n"
         "      --outlet ID        the journal of this outlet\n"
         "      --all              the journal of every outlet that has one\n"
         "\n"
         "options:\n"
         "  -h, --help         print this help and exit\n"
         "  --version          print the version and exit\n"
         "\n"
         "Every command reads infra/<ENV_MODE>.yaml under the working directory; ENV_MODE is\n"
         "local, development or production, and anything else (or nothing) means development.\n";
}

// Returns one line when ENV_MODE names the mode in use, otherwise two, the reason for the fallback
// first. The unset case is tested before env_mode is dereferenced.
std::vector<std::string> ConfigurationLines(const config::ConfigSource& source) {
  std::vector<std::string> lines;
  if (!source.env_mode) {
    lines.push_back("ENV_MODE is not set: falling back to " + source.mode);
  } else if (source.env_mode->empty()) {
    lines.push_back("ENV_MODE is empty: falling back to " + source.mode);
  } else if (*source.env_mode != source.mode) {
    lines.push_back("ENV_MODE \"" + *source.env_mode +
                    "\" is not local, development or production: falling back to " + source.mode);
  }
  lines.push_back("Configuration read from " + source.file + " (ENV_MODE " + source.mode + ")");
  return lines;
}

}  // namespace korvel::app
