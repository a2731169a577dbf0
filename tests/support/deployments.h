#pragma once

// The set-ups of more than one process: instances of the service behind nginx, the service
// behind PgBouncer, a hot standby of a private cluster. Each is started by the helpers of
// scripts/services.sh on free ports, in a temporary folder of its own, and removed by its
// destructor. Failures throw std::runtime_error with the helpers' output.

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/private_cluster.h"
#include "tests/support/server_process.h"

namespace korvel::testing {

// Runs `script` in bash with scripts/services.sh sourced, its output appended to `log`.
void RunServicesScript(const std::string& log, const std::string& script);
// `text` as one word of a shell command.
std::string ShellWord(const std::string& text);

// `count` instances of the service on one database, each started (GET /health answers),
// behind nginx: round robin over kept-alive connections, a request passed on to the next
// instance only when it could not be sent to the one it was given to.
class Balancer {
 public:
  Balancer(const config::Database& database, int count, const ServerOptions& options = {});
  ~Balancer();
  Balancer(const Balancer&) = delete;
  Balancer& operator=(const Balancer&) = delete;

  int Port() const { return port_; }
  size_t Size() const { return instances_.size(); }
  ServerProcess& Instance(size_t i) { return *instances_.at(i); }
  // nginx's access log, a line per request: status, method, path, the instances tried and
  // their statuses.
  std::vector<std::string> AccessLog() const;

 private:
  std::string dir_;
  int port_ = 0;
  std::vector<std::unique_ptr<ServerProcess>> instances_;
};

// PgBouncer in transaction mode in front of the PostgreSQL server on 127.0.0.1:`pg_port`.
// With `server_timezone` its server connections start in that zone, so that a session that
// relies on the server's default zone shows.
class PgBouncer {
 public:
  explicit PgBouncer(const std::string& pg_port, const std::string& server_timezone = "");
  ~PgBouncer();
  PgBouncer(const PgBouncer&) = delete;
  PgBouncer& operator=(const PgBouncer&) = delete;

  int Port() const { return port_; }
  // `database` reached through the pooler, without prepared statements.
  config::Database Through(config::Database database) const;

 private:
  std::string dir_;
  int port_ = 0;
};

// A hot standby of `primary`, made by pg_basebackup -R and streaming from it.
class Standby {
 public:
  explicit Standby(const PrivateCluster& primary);
  ~Standby();
  Standby(const Standby&) = delete;
  Standby& operator=(const Standby&) = delete;

  void Stop();
  void Start();
  int Port() const { return port_; }
  // A libpq connection string for database "korvel" of the standby.
  std::string ConnectionString() const;

 private:
  std::string dir_;
  int primary_port_ = 0;
  int port_ = 0;
};

}  // namespace korvel::testing
