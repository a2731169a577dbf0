#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"

namespace korvel::testing {

// What goes into the generated infra/<mode>.yaml and the process environment. A setting left
// as std::nullopt leaves its key out of the file.
struct ServerOptions {
  std::optional<std::string> log_format = "json";
  std::optional<std::string> log_level = "info";
  std::optional<std::string> jwt_secret = "test-secret";
  // 0 picks a free port (and another one should the first be taken meanwhile).
  int port = 0;
  // The value of ENV_MODE for the process; std::nullopt leaves it unset. The file is always
  // written as infra/<config_mode>.yaml.
  std::optional<std::string> env_mode;
  std::string config_mode = "development";
  // Command-line arguments after the binary's name ("migrate").
  std::vector<std::string> args;
  // Further lines of the `server` section, each "key: value".
  std::vector<std::string> server_settings;
};

// Exit of a child process: the exit status, or 128 + the signal that ended it.
using ExitStatus = int;

// The built server binary running as a child process in a temporary working folder of its
// own. Standard output and standard error go to files there. The destructor kills a child
// that still runs (SIGKILL) and removes the folder.
class ServerProcess {
 public:
  // A configuration pointing at `database`, with the s3 section from KORVEL_TEST_S3_ENDPOINT,
  // KORVEL_TEST_S3_BUCKET, KORVEL_TEST_S3_ACCESS_KEY and KORVEL_TEST_S3_SECRET when set.
  explicit ServerProcess(const config::Database& database, ServerOptions options = {});
  // A configuration file with exactly this text (for refused starts). `port` is what Port()
  // reports; the text decides what the server really does.
  static ServerProcess FromYaml(std::string yaml_text, int port = 0,
                                std::optional<std::string> env_mode = std::nullopt,
                                std::string config_mode = "development");
  ~ServerProcess();
  ServerProcess(ServerProcess&& other) noexcept;
  ServerProcess& operator=(ServerProcess&&) = delete;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The child is killed when the thread that started it ends (so a dying test leaves no
  // server behind): start it from the test's own thread.
  //
  // Starts the child and waits until GET /health answers 200. Throws std::runtime_error
  // (with the child's output) when the child exits first or 30 seconds pass.
  void Start();
  // Starts the child and returns at once.
  void Launch() { Spawn(); }
  // Starts the child and waits for it to end by itself; std::nullopt when it still runs
  // after `timeout` (it is then left running).
  std::optional<ExitStatus> StartExpectingExit(
      std::chrono::seconds timeout = std::chrono::seconds(30));

  void Signal(int signal_number) const;
  // Waits for the child to end; std::nullopt when it still runs after `timeout`.
  std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout);
  bool Running();

  // Everything the child wrote so far.
  std::string Stdout() const;
  std::string Stderr() const;
  // The lines of standard output that are JSON objects, parsed.
  std::vector<nlohmann::json> StdoutJsonLines() const;
  // Waits until the stream contains `needle`; false after `timeout`.
  bool WaitForStdout(std::string_view needle, std::chrono::milliseconds timeout) const;
  bool WaitForStderr(std::string_view needle, std::chrono::milliseconds timeout) const;

  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& WorkDir() const { return dir_; }
  // The text of the configuration file the child reads.
  const std::string& ConfigText() const { return yaml_; }
  pid_t Pid() const { return pid_; }

  // The configuration text this fixture writes for `database` and `options` on `port`.
  static std::string BuildYaml(const config::Database& database, const ServerOptions& options,
                               int port);

 private:
  ServerProcess() = default;
  void WriteConfig();
  void Spawn();
  // Output of both streams for failure messages.
  std::string Describe() const;

  std::string dir_;
  std::string yaml_;
  int port_ = 0;
  bool auto_port_ = false;
  std::optional<config::Database> database_;
  ServerOptions options_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> exit_;
};

// A TCP port on which nothing listens now, outside the kernel's range for outgoing connections.
int FreePort();

}  // namespace korvel::testing
