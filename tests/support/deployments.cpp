/*
 * Runs the services that tests place around the server: an nginx balancer over several server
 * processes, a PgBouncer and a Postgres standby. Each object owns a temporary folder; its
 * constructor picks a port and has RunServicesScript call a start function of scripts/services.sh,
 * and its destructor goes through RemoveDir to stop the service and clear the folder. Helper
 * output gathers in the folder's services.log, whose text goes into the exception when a helper
 * fails.
 */
#include "tests/support/deployments.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korvel::testing {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder that the helpers' daemons, running as other users, may enter.
std::string MakeDir(const char* kind) {
  std::string pattern = std::string("/tmp/korvel-") + kind + "-XXXXXX";
  // mkdtemp writes the real name over the X's in place and creates the folder with access for its
  // owner alone, hence the wider permissions set next.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  std::filesystem::permissions(
      pattern, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  return pattern;
}

// Called from destructors, where an escaping exception would end the test process, so a failed
// stop script only prints a warning and removal still goes ahead.
void RemoveDir(const std::string& dir, const std::string& stop_script) {
  try {
    RunServicesScript(dir + "/services.log", stop_script);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "warning: %s\n", e.what());
  }
  if (std::getenv("KORVEL_TEST_KEEP_SERVER_DIRS") != nullptr) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

// Quotes text as one shell word. A single quote cannot stand inside single quotes, so each one
// closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void RunServicesScript(const std::string& log, const std::string& script) {
  // Two shells read this: callers quote arguments for bash, and the whole script is quoted again
  // for the shell that std::system starts. That outer shell does the redirection, so bash's own
  // errors reach the log too.
  const std::string command =
      "bash -c " +
      ShellWord("set -e; source " KORVEL_SOURCE_DIR "/scripts/services.sh; " + script) + " >>" +
      ShellWord(log) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("service helper failed (" + script + "):\n" + ReadAll(log));
  }
}

// ---- Balancer ----

Balancer::Balancer(const config::Database& database, int count, const ServerOptions& options)
    : dir_(MakeDir("balancer")) {
  std::string ports;
  for (int i = 0; i < count; ++i) {
    ServerOptions own = options;
    own.port = 0;  // a free port each
    instances_.push_back(std::make_unique<ServerProcess>(database, own));
    instances_.back()->Start();
    ports += " " + std::to_string(instances_.back()->Port());
  }
  port_ = FreePort();
  RunServicesScript(dir_ + "/services.log", "start_nginx_balancer " + ShellWord(dir_ + "/nginx") +
                                                " " + std::to_string(port_) + ports);
}

Balancer::~Balancer() {
  // nginx stops first, while the servers it forwards to still run.
  RemoveDir(dir_, "stop_nginx_balancer " + ShellWord(dir_ + "/nginx"));
  instances_.clear();
}

std::vector<std::string> Balancer::AccessLog() const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ + "/nginx/access.log");
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// ---- PgBouncer ----

PgBouncer::PgBouncer(const std::string& pg_port, const std::string& server_timezone)
    : dir_(MakeDir("pgbouncer")), port_(FreePort()) {
  RunServicesScript(dir_ + "/services.log",
                    "start_pgbouncer " + ShellWord(dir_ + "/pgbouncer") + " " +
                        std::to_string(port_) + " " + ShellWord(pg_port) +
                        (server_timezone.empty() ? "" : " " + ShellWord(server_timezone)));
}

PgBouncer::~PgBouncer() { RemoveDir(dir_, "stop_pgbouncer " + ShellWord(dir_ + "/pgbouncer")); }

config::Database PgBouncer::Through(config::Database database) const {
  database.host = "127.0.0.1";
  database.port = std::to_string(port_);
  // A prepared statement lives in one server connection, and a pooler may hand the client a
  // different one later.
  database.prepared_statements = false;
  return database;
}

// ---- Standby ----

Standby::Standby(const PrivateCluster& primary)
    : dir_(MakeDir("standby")), primary_port_(primary.Port()), port_(FreePort()) {
  Start();
}

Standby::~Standby() { RemoveDir(dir_, "remove_private_postgres " + ShellWord(dir_ + "/data")); }

// Reuses the folder and port chosen at construction, so ConnectionString stays the same across
// Stop and Start.
void Standby::Start() {
  RunServicesScript(dir_ + "/services.log",
                    "start_private_standby " + std::to_string(primary_port_) + " " +
                        ShellWord(dir_ + "/data") + " " + std::to_string(port_) + " test");
}

void Standby::Stop() {
  RunServicesScript(dir_ + "/services.log", "stop_private_postgres " + ShellWord(dir_ + "/data"));
}

std::string Standby::ConnectionString() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) +
         " user=postgres dbname=korvel sslmode=disable connect_timeout=5";
}

}  // namespace korvel::testing
