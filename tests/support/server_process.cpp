/*
 * Runs the service under test as a child process with a temporary folder of its own, which holds
 * its YAML configuration and its two output logs. Construction only settles the port and writes
 * the configuration; Start or StartExpectingExit then forks and executes the binary inside that
 * folder. From there on pid_ and exit_ carry the state: exit_ is filled when the child is reaped,
 * and signals, waits and the destructor consult it before they touch the pid. Start also checks
 * that the answering server is its own child, and moves to another port if a port it chose itself
 * was taken meanwhile.
 */
#include "tests/support/server_process.h"

#include "tests/support/http_client.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace korvel::testing {

namespace {

// Counted afresh for each attempt. Running out of it fails the start at once; only an early exit
// over a taken port leads to another attempt.
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr int kStartAttempts = 3;

// Writes a double-quoted YAML scalar: a"b\c becomes "a\"b\\c". The quotes also keep a value such
// as a port a string. Line breaks and control characters are not escaped.
std::string Quote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A file that cannot be opened reads as "", so the output may be asked for before the first start.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The condition is tested before the clock, so even a timeout of zero tests it once.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Follows the shell's convention for signals: a child ended by SIGKILL (9) gives 137, one that
// exits with 3 gives 3.
ExitStatus Decode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

// The inodes of the listening TCP sockets (IPv4 and IPv6) on `port`, from the kernel's tables.
std::vector<std::string> ListeningSocketInodes(int port) {
  std::vector<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      // The queue pair and the timer pair are each one word with a colon inside, which makes the
      // inode the tenth word.
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state != "0A") continue;  // LISTEN
      size_t colon = local.rfind(':');
      if (colon == std::string::npos) continue;
      // The port is in hexadecimal after the last colon: "0100007F:4E20" is port 20000.
      if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.push_back(inode);
    }
  }
  return inodes;
}

// Whether process `pid` holds a socket listening on `port`. A free port picked for one server
// can be taken by another test's server before this one binds it; that server answers
// GET /health as well, so an answer alone does not say whose server it is.
bool ListensOn(pid_t pid, int port) {
  std::vector<std::string> inodes = ListeningSocketInodes(port);
  if (inodes.empty()) return false;
  std::error_code ec;
  // With `ec` passed, a process folder that cannot be opened gives an empty walk instead of an
  // exception.
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    // A descriptor may be closed between the listing and this read; it is skipped like files and
    // pipes.
    if (ec || !target.starts_with("socket:[")) continue;
    // Cuts the 8 characters of "socket:[" and the closing bracket: "socket:[12345]" has 14
    // characters, and 14 - 9 leaves the 5 digits.
    std::string inode = target.substr(8, target.size() - 9);
    if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) return true;
  }
  return false;
}

// The probe socket is closed before returning, so the port is not reserved: another process can
// take it before the server binds. Start handles that case for ports chosen here.
int FreePort() {
  std::random_device device;
  std::mt19937 gen(device());
  // Stays below 32768, where Linux by default begins the ports it gives to outgoing connections,
  // so those do not collide with a server's port.
  std::uniform_int_distribution<int> pick(20000, 31999);
  for (int attempt = 0; attempt < 500; ++attempt) {
    int port = pick(gen);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no free TCP port found");
}

// Optional settings are left out rather than written empty, so that a test can see what the server
// does without them.
std::string ServerProcess::BuildYaml(const config::Database& db, const ServerOptions& options,
                                     int port) {
  std::string y;
  y += "server:\n";
  y += "  port: " + Quote(std::to_string(port)) + "\n";
  y += "  common-url: " + Quote("http://127.0.0.1:" + std::to_string(port)) + "\n";
  y += "  local-url: " + Quote("http://127.0.0.1:" + std::to_string(port)) + "\n";
  // Each entry is raw YAML for the server section, indented here by two spaces and not quoted.
  for (const auto& line : options.server_settings) y += "  " + line + "\n";
  y += "postgresql:\n";
  y += "  host: " + Quote(db.host) + "\n";
  y += "  port: " + Quote(db.port) + "\n";
  y += "  db: " + Quote(db.db) + "\n";
  y += "  driver: " + Quote(db.driver.empty() ? "postgres" : db.driver) + "\n";
  y += "  username: " + Quote(db.username) + "\n";
  y += "  password: " + Quote(db.password) + "\n";
  y += "  ssl-mode: " + Quote(db.ssl_mode.empty() ? "disable" : db.ssl_mode) + "\n";
  y += "  debug: false\n";
  y += "  max-idle-connections-in-second: " + std::to_string(db.max_idle_connections) + "\n";
  y += "  max-open-connections-in-second: " + std::to_string(db.max_open_connections) + "\n";
  y += "  connection-max-life-time-in-second: " +
       std::to_string(db.connection_max_lifetime_seconds) + "\n";
  if (!db.prepared_statements) y += "  prepared-statements: false\n";
  // The lag limit is written only together with a replica host.
  if (!db.replica.host.empty()) {
    y += "  replica-max-lag-seconds: " + std::to_string(db.replica_max_lag_seconds) + "\n";
    y += "  replica:\n";
    y += "    host: " + Quote(db.replica.host) + "\n";
    if (!db.replica.port.empty()) y += "    port: " + Quote(db.replica.port) + "\n";
  }
  y += "jwt:\n";
  y += "  token:\n";
  y += "    expires-ttl: 86400\n";
  if (options.jwt_secret) y += "    secret: " + Quote(*options.jwt_secret) + "\n";
  y += "log:\n";
  if (options.log_format) y += "  log_format: " + Quote(*options.log_format) + "\n";
  if (options.log_level) y += "  log_level: " + Quote(*options.log_level) + "\n";
  // Without an endpoint in the environment the configuration has no s3 section at all.
  std::string endpoint = Env("KORVEL_TEST_S3_ENDPOINT");
  if (!endpoint.empty()) {
    y += "s3:\n";
    y += "  access_key_id: " + Quote(Env("KORVEL_TEST_S3_ACCESS_KEY")) + "\n";
    y += "  access_key_secret: " + Quote(Env("KORVEL_TEST_S3_SECRET")) + "\n";
    y += "  endpoint: " + Quote(endpoint) + "\n";
    y += "  bucket_name: " + Quote(Env("KORVEL_TEST_S3_BUCKET")) + "\n";
    y += "  photo_folder: \"photos\"\n";
    y += "  log_level: \"info\"\n";
    // Keys start with a slash, so the public prefix ends with one: <endpoint>/<bucket><key>.
    y += "  host_url: " + Quote(endpoint + "/") + "\n";
  }
  return y;
}

ServerProcess::ServerProcess(const config::Database& database, ServerOptions options)
    : database_(database), options_(std::move(options)) {
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char pattern[] = "/tmp/korvel-server-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // Remembers that the port was chosen here, because Start may replace only such a port; one the
  // test asked for is kept.
  auto_port_ = options_.port == 0;
  port_ = auto_port_ ? FreePort() : options_.port;
  yaml_ = BuildYaml(*database_, options_, port_);
  WriteConfig();
}

// The text is written unchanged, so `port` has to be the one it configures: Start asks that port
// for /health.
ServerProcess ServerProcess::FromYaml(std::string yaml_text, int port,
                                      std::optional<std::string> env_mode,
                                      std::string config_mode) {
  ServerProcess p;
  char pattern[] = "/tmp/korvel-server-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  p.dir_ = pattern;
  p.port_ = port;
  p.options_.env_mode = std::move(env_mode);
  p.options_.config_mode = std::move(config_mode);
  p.yaml_ = std::move(yaml_text);
  p.WriteConfig();
  return p;
}

ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : dir_(std::move(other.dir_)),
      yaml_(std::move(other.yaml_)),
      port_(other.port_),
      auto_port_(other.auto_port_),
      database_(std::move(other.database_)),
      options_(std::move(other.options_)),
      pid_(other.pid_),
      exit_(other.exit_) {
  // Without these two lines the moved-from object's destructor would kill the server and delete
  // the folder that now belong to the new object.
  other.pid_ = -1;
  other.dir_.clear();
}

ServerProcess::~ServerProcess() {
  // A reaped child is not signalled, since the system may have given its pid to another process.
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Waits for the end of the child, so no zombie is left and nothing writes to the folder while
    // it is removed.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!dir_.empty() && Env("KORVEL_TEST_KEEP_SERVER_DIRS").empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void ServerProcess::WriteConfig() {
  std::filesystem::create_directories(dir_ + "/infra");
  // The file is overwritten, so a further attempt of Start replaces the configuration with the old
  // port.
  std::ofstream out(dir_ + "/infra/" + options_.config_mode + ".yaml", std::ios::trunc);
  out << yaml_;
  if (!out) throw std::runtime_error("cannot write the configuration file in " + dir_);
}

// Forks and executes the server without waiting for it to be ready. The thread that calls this
// should outlive the server, because Linux sends the parent-death signal when the forking thread
// ends, not only when the whole process does.
void ServerProcess::Spawn() {
  MarkServicePort(port_);
  if (pid_ > 0 && !exit_) throw std::runtime_error("the server process already runs");
  // Everything the child needs is prepared before fork: between fork and exec only
  // async-signal-safe calls are allowed.
  std::string binary = KORVEL_SERVER_BINARY;
  std::string out_path = dir_ + "/stdout.log";
  std::string err_path = dir_ + "/stderr.log";
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    // The test run's own ENV_MODE is dropped, so that the options alone decide whether the server
    // sees one.
    if (std::strncmp(*e, "ENV_MODE=", 9) == 0) continue;
    env_text.emplace_back(*e);
  }
  if (options_.env_mode) env_text.push_back("ENV_MODE=" + *options_.env_mode);
  std::vector<char*> envp;
  // The pointers lead into the strings of env_text, so nothing may be added to it after this loop:
  // growing the vector could move them.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options_.args;
  std::vector<char*> argv{binary.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Forgets the exit of an earlier run, so that the same object can be started again.
  exit_.reset();
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // A test that dies must not leave its server behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the signal would never come; a changed parent
    // pid shows that case.
    if (::getppid() != parent) ::_exit(127);
    // Blocked and ignored signals survive exec, so a mask inherited from the test could keep
    // SIGTERM from reaching the server.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // Truncated at each start, so Stdout and Stderr show the latest run only; Start relies on this
    // when it looks for a taken port.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    // The change of folder puts infra/ in the server's working directory. 126 marks a failed
    // set-up in the child, 127 a failed exec or a lost parent.
    if (out < 0 || err < 0 || in < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  pid_ = pid;
}

void ServerProcess::Start() {
  for (int attempt = 1;; ++attempt) {
    Spawn();
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(1));
    client.set_read_timeout(std::chrono::seconds(5));
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (true) {
      if (auto done = WaitExit(std::chrono::milliseconds(0))) {
        bool port_taken = Stderr().find("address already in use") != std::string::npos;
        // Leaves the inner loop for the new port below. With 3 attempts, the first and second may
        // end this way; the third throws.
        if (auto_port_ && port_taken && attempt < kStartAttempts) break;  // try another port
        throw std::runtime_error("the server exited with status " + std::to_string(*done) +
                                 " before it answered GET /health\n" + Describe());
      }
      // A foreign server on the same port can answer 200 as well. Then ListensOn is false, and the
      // loop goes on until the child exits or time runs out.
      if (auto res = client.Get("/health"); res && res->status == 200 && ListensOn(pid_, port_)) {
        return;
      }
      // The child is not stopped here; the destructor does that.
      if (std::chrono::steady_clock::now() >= deadline) {
        throw std::runtime_error("the server did not answer GET /health within 30 s\n" +
                                 Describe());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    port_ = FreePort();
    // The port also appears in the server's URLs, so the whole text is rebuilt.
    yaml_ = BuildYaml(*database_, options_, port_);
    WriteConfig();
  }
}

// Makes a single attempt, with no change of port; an empty result means the server still runs
// after `timeout`.
std::optional<ExitStatus> ServerProcess::StartExpectingExit(std::chrono::seconds timeout) {
  Spawn();
  return WaitExit(timeout);
}

// Does nothing once the exit has been recorded, as the pid may by then belong to another process.
void ServerProcess::Signal(int signal_number) const {
  if (pid_ <= 0) throw std::runtime_error("the server process was never started");
  if (!exit_) ::kill(pid_, signal_number);
}

std::optional<ExitStatus> ServerProcess::WaitExit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (exit_) return exit_;
  if (pid_ <= 0) throw std::runtime_error("the server process was never started");
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    // Returns 0 while the child runs. It comes before the check of the deadline, so a timeout of
    // zero is a plain poll, as Running and Start use it.
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      exit_ = Decode(status);
      return exit_;
    }
    if (got < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Not const, because the check reaps a child that has ended and stores its status.
bool ServerProcess::Running() { return pid_ > 0 && !WaitExit(std::chrono::milliseconds(0)); }

std::string ServerProcess::Stdout() const { return ReadFile(dir_ + "/stdout.log"); }

std::string ServerProcess::Stderr() const { return ReadFile(dir_ + "/stderr.log"); }

std::vector<nlohmann::json> ServerProcess::StdoutJsonLines() const {
  std::vector<nlohmann::json> lines;
  std::istringstream in(Stdout());
  std::string line;
  while (std::getline(in, line)) {
    // Skips plain text; a line still being written fails to parse and is skipped below.
    if (line.empty() || line.front() != '{') continue;
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) lines.push_back(std::move(parsed));
  }
  return lines;
}

bool ServerProcess::WaitForStdout(std::string_view needle,
                                  std::chrono::milliseconds timeout) const {
  // Reads the whole log again at each try, so text written before the call is found too.
  return WaitFor([&] { return Stdout().find(needle) != std::string::npos; }, timeout);
}

bool ServerProcess::WaitForStderr(std::string_view needle,
                                  std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Stderr().find(needle) != std::string::npos; }, timeout);
}

std::string ServerProcess::Describe() const {
  auto tail = [](std::string text) {
    constexpr size_t kMax = 4000;
    // Keeps the end, where the cause of a failure usually stands: of 5000 bytes the last 4000
    // remain, after "...".
    return text.size() > kMax ? "..." + text.substr(text.size() - kMax) : text;
  };
  return "--- stderr ---\n" + tail(Stderr()) + "\n--- stdout ---\n" + tail(Stdout());
}

}  // namespace korvel::testing
