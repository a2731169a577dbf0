// What a request's log lines cost, part by part: the lines of GET /api/v1/products/:id at info
// (the handler's success line and "CompletedHTTPRequest", with the request's fields), written
// by THREADS threads that each send a 300-byte reply on a socket of their own once their lines
// are written, and wait for it to have left, as a request on a kept-alive connection does.
//
//   logger_bench SINK THREADS SECONDS
//     SINK: devnull, file (a file in /tmp) or pipe (a thread reading the other end);
//   prints lines per second and CPU microseconds per line, for
//     raw      one write(2) per line of the same text (no logger, no reply): the write itself;
//     lines    the lines logged outside a request (one write each), no reply;
//     request  the lines logged in an AwaitedLines scope and the reply sent by AfterWritten, as
//              the server runs a request.
// Standard output is the sink while it runs; the figures go to standard error.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "internal/logger/logger.h"

namespace {

using korvel::logger::ContextLogger;
using korvel::logger::TextFields;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

ContextLogger RequestLogger(const char* method) {
  TextFields fields;
  fields.Add("CorrelationID", "66cef6e1-7140-46aa-ace5-79e571fba17a");
  fields.Add("OrganizationIDKey", "d76f1652-239a-48b9-8f36-13fc094872c0");
  fields.Add("OutletID", "");
  fields.Add("AppVersion", "");
  fields.Add("AppID", "");
  fields.Add("AppType", "");
  fields.Add("UserID", "edddb254-3360-4a88-9aa5-f88d7fb55502");
  fields.Add("platform", "");
  fields.Add("deviceOS", "");
  fields.Add("userLocale", "");
  fields.Add("Method", method);
  return ContextLogger(std::move(fields));
}

// One request's lines.
void LogRequest() {
  RequestLogger("ProductHandler::GetProduct").Infof("ProductHandler::GetProduct -> success");
  TextFields stats;
  stats.Add("RequestMethod", "GET");
  stats.Add("RequestPath", "/api/v1/products/4b1c2d3e-0000-4000-8000-000000000500");
  stats.Add("RequestURLQueryParam", "");
  stats.Add("ResponseStatusCode", "200");
  stats.Add("ResponseStatusText", "OK");
  stats.Add("ResponseTimeTaken", "0.000412");
  RequestLogger("HTTPStatLogger")
      .Infof(
          "CompletedHTTPRequest map[RequestMethod:GET "
          "RequestPath:/api/v1/products/4b1c2d3e-0000-4000-8000-000000000500 "
          "RequestURLQueryParam: ResponseStatusCode:200 ResponseStatusText:OK "
          "ResponseTimeTaken:0.000412]",
          stats);
}

// The calling thread's connection: its end of a socket pair whose other end a thread drains.
thread_local int t_reply_fd = -1;
std::vector<std::thread> g_drains;

void OpenConnection() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  t_reply_fd = ends[0];
  g_drains.emplace_back([in = ends[1]] {
    char buffer[4096];
    while (read(in, buffer, sizeof buffer) > 0) {
    }
    close(in);
  });
}

void SendReply(int fd) {
  static const std::string reply(300, 'r');
  if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) std::abort();
}

// Sends the reply once the lines this thread logged are written, and waits until it has left.
void ReplyAfterOwnLines() {
  std::atomic<bool> done{false};
  korvel::logger::AfterWritten(korvel::logger::LastQueuedByThisThread(), [&done, fd = t_reply_fd] {
    SendReply(fd);
    done.store(true);
    done.notify_one();
  });
  done.wait(false);
}

template <class Body>
void Measure(const char* name, int threads, double seconds, int lines_per_round, Body body) {
  std::atomic<bool> stop{false};
  std::atomic<long> rounds{0};
  std::vector<int> connections(threads);
  for (int i = 0; i < threads; ++i) {
    OpenConnection();
    connections[i] = t_reply_fd;
  }
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, fd = connections[i]] {
      t_reply_fd = fd;
      long mine = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        body();
        ++mine;
      }
      rounds += mine;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : pool) t.join();
  for (int fd : connections) close(fd);
  for (auto& t : g_drains) t.join();
  g_drains.clear();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double lines = static_cast<double>(rounds.load()) * lines_per_round;
  std::fprintf(stderr, "%-7s %3d threads: %10.0f lines/s  %6.2f µs CPU per line\n", name, threads,
               lines / wall, (CpuSeconds() - cpu) * 1e6 / lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: logger_bench devnull|file|pipe THREADS SECONDS\n");
    return 2;
  }
  std::string sink = argv[1];
  int threads = std::atoi(argv[2]);
  double seconds = std::atof(argv[3]);

  int fd = -1;
  std::thread reader;
  if (sink == "devnull") {
    fd = open("/dev/null", O_WRONLY);
  } else if (sink == "file") {
    char path[] = "/tmp/logger-bench.XXXXXX";
    fd = mkstemp(path);
    unlink(path);
  } else if (sink == "pipe") {
    int ends[2];
    if (pipe(ends) != 0) return 1;
    fd = ends[1];
    reader = std::thread([in = ends[0]] {
      static char buffer[1 << 16];
      while (read(in, buffer, sizeof buffer) > 0) {
      }
    });
  }
  if (fd < 0) return 1;
  std::fflush(stdout);
  dup2(fd, STDOUT_FILENO);
  close(fd);

  korvel::logger::Setup("info", "json");
  const std::string line(690, 'x');
  Measure("raw", threads, seconds, 1, [&line] {
    std::string text = line + '\n';
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) std::abort();
  });
  Measure("lines", threads, seconds, 2, [] { LogRequest(); });
  Measure("request", threads, seconds, 2, [] {
    korvel::logger::AwaitedLines awaited;
    LogRequest();
    ReplyAfterOwnLines();
  });
  std::fflush(stdout);
  close(STDOUT_FILENO);
  if (reader.joinable()) reader.join();
  return 0;
}
