#pragma once

#include <string>

#include "config/config.h"

namespace korvel::testing {

// A PostgreSQL cluster of its own for tests that stop, restart or break the server, so that the
// cluster other tests share is never disturbed. Created (initdb, schema applied to database
// "korvel") by the constructor with the helpers of scripts/services.sh, removed by the
// destructor. Failures throw std::runtime_error with the helpers' output.
class PrivateCluster {
 public:
  PrivateCluster();
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  // Fast shutdown: open sessions are ended, the port stops accepting connections.
  void Stop();
  void Start();
  void Restart() {
    Stop();
    Start();
  }

  int Port() const { return port_; }
  // The `postgresql` section of a server using database "korvel" of this cluster.
  config::Database Config() const;
  std::string ConnectionString() const;

 private:
  // Runs `script` in bash with scripts/services.sh sourced; throws on failure.
  void RunServices(const std::string& script) const;

  std::string dir_;
  int port_ = 0;
};

}  // namespace korvel::testing
