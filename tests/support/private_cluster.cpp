/*
 * Runs a database server in a temporary directory by calling shell helpers. The constructor picks
 * the directory and port, starts the server and then applies the schema, which needs it running.
 * Each step goes through RunServices(), which turns a failing helper into an exception.
 */
#include "tests/support/private_cluster.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/server_process.h"

namespace korvel::testing {

namespace {

// Makes one shell word of any text. A quote inside closes the string, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'. Paths are quoted once within the script and again
// with the whole script.
std::string Quote(const std::string& text) {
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

}  // namespace

PrivateCluster::PrivateCluster() {
  char pattern[] = "/tmp/korvel-cluster-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // mkdtemp() creates the directory for its owner alone; this opens it to other users.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  port_ = FreePort();
  Start();
  RunServices("apply_schema 127.0.0.1 " + std::to_string(port_) + " postgres korvel");
}

PrivateCluster::~PrivateCluster() {
  try {
    RunServices("remove_private_postgres " + Quote(dir_ + "/data"));
  } catch (const std::exception& e) {
    // An exception must not leave a destructor, so a failed removal is only reported.
    std::fprintf(stderr, "warning: %s\n", e.what());
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Data directory and port stay the same, so Config() and ConnectionString() remain valid across a
// stop and a start.
void PrivateCluster::Start() {
  RunServices("start_private_postgres " + Quote(dir_ + "/data") + " " + std::to_string(port_) +
              " test");
}

void PrivateCluster::Stop() { RunServices("stop_private_postgres " + Quote(dir_ + "/data")); }

config::Database PrivateCluster::Config() const {
  config::Database cfg;
  cfg.host = "127.0.0.1";
  cfg.port = std::to_string(port_);
  cfg.db = "korvel";
  cfg.driver = "postgres";
  cfg.username = "postgres";
  cfg.password = "postgres";
  cfg.ssl_mode = "disable";
  cfg.max_idle_connections = 10;
  cfg.max_open_connections = 10;
  cfg.connection_max_lifetime_seconds = 300;
  return cfg;
}

std::string PrivateCluster::ConnectionString() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) +
         " user=postgres dbname=korvel sslmode=disable connect_timeout=5";
}

void PrivateCluster::RunServices(const std::string& script) const {
  const std::string log = dir_ + "/services.log";
  const std::string command =
      "bash -c " + Quote("set -e; source " KORVEL_SOURCE_DIR "/scripts/services.sh; " + script) +
      " >>" + Quote(log) + " 2>&1";
  int status = std::system(command.c_str());
  if (status != 0) {
    // The log is appended to, so the message also holds the output of earlier helpers.
    std::string output;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) output.append(buffer, n);
      std::fclose(f);
    }
    throw std::runtime_error("cluster helper failed (" + script + "):\n" + output);
  }
}

}  // namespace korvel::testing
