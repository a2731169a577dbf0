#include <iostream>
#include <string>

#include "config/config.h"
#include "internal/app/app.h"
#include "internal/app/journal_command.h"
#include "internal/app/migrate.h"
#include "internal/app/superadmin.h"
#include "internal/db/postgres.h"
#include "internal/logger/logger.h"

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc > 1 && std::string(argv[1]) == "create-superadmin") {
    return app::RunCreateSuperAdmin(argc, argv, std::cin, std::cout, std::cerr);
  }
  if (argc > 1 && std::string(argv[1]) == "migrate") {
    return app::RunMigrate(argc, argv, std::cout, std::cerr);
  }
  if (argc > 1 && std::string(argv[1]) == "verify-journal") {
    return app::RunVerifyJournal(argc, argv, std::cout, std::cerr);
  }
  app::PrepareSignals();

  const config::Config& cfg = config::LoadConfig();
  logger::Setup(cfg.log.log_level, cfg.log.log_format);

  // An empty HMAC key would let anyone sign valid tokens.
  if (cfg.jwt.token.secret.empty()) {
    logger::Write(logger::Level::kFatal,
                  "jwt.token.secret is empty: refusing to start without a token signing key", {});
    return 1;
  }

  auto database = db::NewPostgres(cfg.database);
  if (!database) logger::ProcessFatal(database.error().message);

  app::App application(**database);
  if (auto init = application.Initialize(cfg); !init) {
    logger::ProcessFatal("Failed to initialize application: " + init.error().message);
  }
  if (auto started = application.Start(cfg.server.port); !started) {
    logger::ProcessFatal("Failed to start server: " + started.error().message);
  }
  return 0;
}
