/*
 * Parses the command line and runs the one command it names. Each command other than serve returns
 * its exit status straight from the switch, while serve goes on to load the configuration, set up
 * logging, connect to the database and hand over to the App, which then holds the main thread
 * until a shutdown signal. A command line that does not parse ends with status 2.
 */
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "internal/app/app.h"
#include "internal/app/command_line.h"
#include "internal/app/journal_command.h"
#include "internal/app/migrate.h"
#include "internal/app/superadmin.h"
#include "internal/db/postgres.h"
#include "internal/logger/logger.h"

int main(int argc, char** argv) {
  using namespace korvel;
  using Command = app::CommandLine::Command;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto line = app::ParseCommandLine(args);
  // Help, version and usage errors touch nothing: no configuration, database or port.
  if (!line) {
    std::cerr << "korvel-pos: " << line.error().message << "\n\n" << app::Usage();
    return 2;
  }
  switch (line->command) {
    case Command::kHelp:
      std::cout << app::Usage();
      return 0;
    case Command::kVersion:
      std::cout << "korvel-pos " << KORVEL_VERSION << "\n";
      return 0;
    case Command::kMigrate:
      return app::RunMigrate(std::cout, std::cerr);
    case Command::kCreateSuperAdmin:
      return app::RunCreateSuperAdmin(std::move(line->superadmin), std::cin, std::cout, std::cerr);
    case Command::kVerifyJournal:
      return app::RunVerifyJournal(line->journal, std::cout, std::cerr);
    case Command::kServe:
      break;
  }
  // Runs before the serving thread exists, because a new thread inherits the signal mask of its
  // creator.
  app::PrepareSignals();

  const config::Config& cfg = config::LoadConfig();
  for (const auto& text : app::ConfigurationLines(config::LoadedConfigSource())) {
    logger::Process(text);
  }
  logger::Setup(cfg.log.log_level, cfg.log.log_format);

  // An empty HMAC key would let anyone sign valid tokens.
  if (cfg.jwt.token.secret.empty()) {
    logger::Write(logger::Level::kFatal,
                  "jwt.token.secret is empty: refusing to start without a token signing key", {});
    return 1;
  }

  auto database = db::NewPostgres(cfg.database);
  if (!database) logger::ProcessFatal(database.error().message);

  // Declared after the database it works on, so it is destroyed first and its components never
  // outlive their connections.
  app::App application(**database);
  if (auto init = application.Initialize(cfg); !init) {
    logger::ProcessFatal("Failed to initialize application: " + init.error().message);
  }
  if (auto started = application.Start(cfg.server.port); !started) {
    logger::ProcessFatal("Failed to start server: " + started.error().message);
  }
  return 0;
}
