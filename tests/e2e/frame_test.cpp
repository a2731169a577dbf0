// The service process end to end: start and refusal to start, the health route, the request
// log, body limits, robustness against malformed requests, and the orderly stop on a signal.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <pqxx/pqxx>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"
#include "tests/support/text_checks.h"

namespace {

using korvel::testing::Body;
using korvel::testing::ExitStatus;
using korvel::testing::FreePort;
using korvel::testing::HttpReply;
using korvel::testing::IsUuidV4;
using korvel::testing::RawConnection;
using korvel::testing::ReplaceAll;
using korvel::testing::SendRaw;
using korvel::testing::ServerOptions;
using korvel::testing::ServerProcess;
using korvel::testing::TestClient;
using korvel::testing::TestDatabase;
using namespace std::chrono_literals;

// The messages of the process-log lines on standard error, in order, without the prefix.
constexpr auto ProcessLog = [](const std::string& text) {
  return korvel::testing::ProcessLogMessages(text);
};

// Index of `message` in `log`, or -1.
long IndexOf(const std::vector<std::string>& log, const std::string& message) {
  // Only a whole message matches, and the first occurrence wins. A missing message gives -1, which
  // is below every real index, so the order checks made with EXPECT_GT on two results also fail
  // when the later message is absent.
  auto it = std::find(log.begin(), log.end(), message);
  return it == log.end() ? -1 : static_cast<long>(it - log.begin());
}

// Picks the request-log lines by the start of their message: rfind with position 0 matches only at
// the beginning, so text may follow the marker. The default passed to value() lets a line without
// "msg" be skipped instead of throwing.
std::vector<nlohmann::json> CompletedLines(const ServerProcess& server) {
  std::vector<nlohmann::json> lines;
  for (auto& line : server.StdoutJsonLines()) {
    if (line.value("msg", "").rfind("CompletedHTTPRequest", 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::vector<nlohmann::json> LinesAtLevel(const ServerProcess& server, const std::string& level) {
  std::vector<nlohmann::json> lines;
  for (auto& line : server.StdoutJsonLines()) {
    if (line.value("level", "") == level) lines.push_back(line);
  }
  return lines;
}

// Polls every 20 ms. The condition is tested before the clock, so it runs at least once even with
// a zero timeout, and a slow condition can carry the call past the deadline. False means the time
// ran out after a failed test.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class FrameTest : public ::testing::Test {
 protected:
  // Each call replaces the server and the client of the fixture, so a reference returned by an
  // earlier call in the same test is dead afterwards. The client is built after Start, with the
  // port the running server reports.
  ServerProcess& StartServer(ServerOptions options = {}) {
    server_ = std::make_unique<ServerProcess>(db_.Config(), std::move(options));
    server_->Start();
    client_ = std::make_unique<TestClient>(server_->Port());
    return *server_;
  }

  // The order of these members matters: they are destroyed from last to first, so the client goes
  // before the server, and the server before the database it is connected to.
  TestDatabase db_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(FrameTest, HealthAnswersWithoutARequestLogLine) {
  ServerProcess& server = StartServer();
  HttpReply health = client_->Get("/health", {{"debug-id", "health-probe"}});
  ASSERT_EQ(health.status, 200) << health.error;
  EXPECT_EQ(health.Json(), nlohmann::json::parse(R"({"status":"Healthy!!"})"));
  EXPECT_EQ(health.Header("Content-Type"), "application/json");
  EXPECT_EQ(health.Header("debug-id"), "health-probe");

  HttpReply missing = client_->Get("/api/v1/no-such-thing?x=1", {{"debug-id", "probe-404"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found");
  EXPECT_EQ(missing.Header("Content-Type"), "text/plain");
  // The correlation id serves as the marker to wait for: once it shows up on standard output, the
  // line of the second request can be read below.
  ASSERT_TRUE(server.WaitForStdout("probe-404", 10s)) << server.Stdout();

  auto completed = CompletedLines(server);
  // Two requests were answered but only one completed line may exist, which shows that the health
  // request was left out of the request log.
  ASSERT_EQ(completed.size(), 1u) << server.Stdout();
  const auto& line = completed.front();
  EXPECT_EQ(line["level"], "info");
  EXPECT_EQ(line["CorrelationID"], "probe-404");
  EXPECT_EQ(line["Method"], "HTTPStatLogger");
  EXPECT_EQ(line["RequestMethod"], "GET");
  // The path is logged without its query string, which has a field of its own:
  // "/api/v1/no-such-thing?x=1" is split at the question mark, and the mark itself appears in
  // neither field.
  EXPECT_EQ(line["RequestPath"], "/api/v1/no-such-thing");
  EXPECT_EQ(line["RequestURLQueryParam"], "x=1");
  EXPECT_EQ(line["ResponseStatusCode"], "404");
  EXPECT_EQ(line["ResponseStatusText"], "Not Found");
  EXPECT_TRUE(line.contains("time"));

  // The health route logs its own line instead.
  bool health_line = false;
  for (const auto& l : server.StdoutJsonLines()) {
    if (l.value("msg", "") == "Health Check success" &&
        l.value("CorrelationID", "") == "health-probe") {
      health_line = true;
      EXPECT_EQ(l["Method"], "healthCheck");
    }
  }
  EXPECT_TRUE(health_line) << server.Stdout();
}

TEST_F(FrameTest, UnmatchedRequestsArePlainNotFoundAndLogged) {
  ServerProcess& server = StartServer();
  struct Case {
    const char* method;
    const char* path;
  };
  // "/health" appears here with methods other than GET, which must be answered like an unknown
  // path, with 404 and not 405. "/health/extra" shows that the route does not match by prefix.
  const Case cases[] = {{"GET", "/nope"},       {"GET", "/api/v1"},      {"DELETE", "/health"},
                        {"POST", "/health"},    {"PUT", "/health"},      {"OPTIONS", "/health"},
                        {"PATCH", "/api/v1/x"}, {"GET", "/health/extra"}};
  for (const auto& c : cases) {
    // Method and path together make the id unique for each case, for example "nf-DELETE/health".
    // The second loop rebuilds the same string to find the log line again, so both places must
    // stay alike.
    std::string id = std::string("nf-") + c.method + c.path;
    SCOPED_TRACE(id);
    HttpReply reply = client_->Send(c.method, c.path, Body(), {{"debug-id", id}});
    EXPECT_EQ(reply.status, 404) << reply.error;
    EXPECT_EQ(reply.body, "404 page not found");
    EXPECT_EQ(reply.Header("Content-Type"), "text/plain");
    EXPECT_EQ(reply.Header("debug-id"), id);
  }
  auto completed = CompletedLines(server);
  for (const auto& c : cases) {
    std::string id = std::string("nf-") + c.method + c.path;
    // Counting, rather than searching, also catches a request that was logged twice.
    long count = std::count_if(completed.begin(), completed.end(), [&](const nlohmann::json& l) {
      return l.value("CorrelationID", "") == id;
    });
    // The request log skips the path "/health" whatever the method.
    EXPECT_EQ(count, std::string(c.path) == "/health" ? 0 : 1) << id;
  }

  // A trailing slash on a known route is redirected rather than refused. The check needs the
  // client to hand back the 301 itself instead of following it.
  HttpReply slash = client_->Get("/health/");
  EXPECT_EQ(slash.status, 301);
  EXPECT_EQ(slash.Header("Location"), "/health");
}

TEST_F(FrameTest, CorrelationIdIsEchoedOrGenerated) {
  StartServer();
  // The given id must come back unchanged. The next request sends the header name in another case,
  // because HTTP header names are compared without regard to case.
  EXPECT_EQ(client_->Get("/health", {{"debug-id", "abc-123"}}).Header("debug-id"), "abc-123");
  EXPECT_EQ(client_->Get("/nope", {{"Debug-ID", "upper-case-name"}}).Header("debug-id"),
            "upper-case-name");

  // With no id in the request the server has to make one. One request goes to a real route and one
  // to an unknown path, so both ways through the server are covered, and the two ids must differ.
  std::string first = client_->Get("/health").Header("debug-id");
  std::string second = client_->Get("/nope").Header("debug-id");
  EXPECT_TRUE(IsUuidV4(first)) << first;
  EXPECT_TRUE(IsUuidV4(second)) << second;
  EXPECT_NE(first, second);
}

TEST_F(FrameTest, OversizedBodiesAreRefusedWithTheEnvelope) {
  ServerProcess& server = StartServer();
  struct Case {
    const char* name;
    size_t size;
  };
  // The shifts turn MiB into bytes: 2 << 20 is 2097152 and 13 << 20 is 13631488. The two sizes are
  // refused at different stages, yet the client must see the same 413 envelope for both.
  const Case cases[] = {{"2 MiB, above the limit of JSON routes", size_t{2} << 20},
                        {"13 MiB, above what the transport reads", size_t{13} << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The padding sits inside a string value, so the body is well-formed JSON and its size is the
    // only ground for refusal. The wrapping adds 12 characters, which makes the smaller body
    // 2097164 bytes long.
    std::string body = "{\"email\":\"" + std::string(c.size, 'a') + "\"}";
    HttpReply reply = client_->Post("/api/v1/auth/login", body);
    ASSERT_EQ(reply.status, 413) << reply.error << " " << reply.body.substr(0, 200);
    EXPECT_EQ(reply.Header("Content-Type"), "application/json");
    auto json = reply.Json();
    EXPECT_EQ(json["success"], false);
    EXPECT_TRUE(json["data"].is_null());
    ASSERT_EQ(json["errors"].size(), 1u);
    EXPECT_EQ(json["errors"][0]["code"], "413");
    EXPECT_EQ(json["errors"][0]["entity"], "request");
  }
  // A refused upload must not harm the server: it still has to answer on the same client, not
  // merely be alive.
  EXPECT_EQ(client_->Get("/health").status, 200);
  EXPECT_TRUE(server.Running());
}

TEST_F(FrameTest, MalformedRequestsLeaveTheServerServing) {
  ServerProcess& server = StartServer();
  const int port = server.Port();

  // Through the client: bodies and paths that no handler expects.
  const std::pair<const char*, const char*> bodies[] = {
      {"/api/v1/auth/login", "{not json"},    {"/api/v1/auth/login", "[1,2,3]"},
      {"/api/v1/auth/login", "\"\xff\xfe\""}, {"/api/v1/organizations", "{\"name\":"},
      {"/api/v1/organizations", "null"},
  };
  // The exact status is left open on purpose. Status 0 would mean that no reply came, and 500 or
  // more that the bad input surfaced as a server error; everything between is accepted.
  for (const auto& [path, body] : bodies) {
    SCOPED_TRACE(std::string(path) + " " + body);
    HttpReply reply = client_->Post(path, Body(body));
    EXPECT_NE(reply.status, 0) << reply.error;
    EXPECT_LT(reply.status, 500) << reply.body;
  }
  // Only success is ruled out for a segment of 100000 characters, so a 4xx reply and a dropped
  // connection both pass. The path below, with 2000 short segments, must be routed normally and
  // end in a plain 404.
  HttpReply long_path = client_->Get("/api/v1/" + std::string(100000, 'a'));
  EXPECT_NE(long_path.status, 200);
  HttpReply deep_path = client_->Get("/api/v1" + [] {
    std::string p;
    for (int i = 0; i < 2000; ++i) p += "/x";
    return p;
  }());
  EXPECT_EQ(deep_path.status, 404);

  // Raw bytes: what a client library would refuse to send.
  const std::string raw[] = {
      "GET /api/v1/%00 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
      "GET /%ff%fe%00?%zz=%%% HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
      "GET /health HTTP/1.1\r\nHost: t\r\ndebug-id: \xff\xfe\x01\r\nConnection: close\r\n\r\n",
      "GET /nope HTTP/1.1\r\nHost: t\r\nx-user-locale: \xc3\r\nConnection: close\r\n\r\n",
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Length: -5\r\n\r\n{}",
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Length: abc\r\n\r\n{}",
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\n{\"a\":",
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "GET /health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(200000, 'h') + "\r\n\r\n",
      "BREW /pot HTTP/1.1\r\nHost: t\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
      std::string(1000, '\0'),
  };
  // What SendRaw returns is ignored, because some of these inputs deserve no reply; what counts is
  // that the process survives. The entry built with an explicit length of 11 contains zero bytes,
  // and without the length the string would end after its first four bytes.
  for (const auto& bytes : raw) {
    SCOPED_TRACE(bytes.substr(0, 60));
    SendRaw(port, bytes, 20s);
    // Checked after each input and fatal to the test, so that a crash is reported with the trace
    // of the bytes that caused it and not with a later entry.
    ASSERT_TRUE(server.Running()) << server.Stderr();
  }

  // A process can be alive and yet stuck, so an ordinary request has to succeed after all the raw
  // input.
  HttpReply health = client_->Get("/health");
  EXPECT_EQ(health.status, 200) << health.error;
  EXPECT_TRUE(server.Running()) << server.Stderr();
}

TEST_F(FrameTest, StartAndStopLinesOnStandardError) {
  // Each pass starts a new server through the fixture, because the one from the pass before has
  // exited. Both signals must lead to the same orderly stop.
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    ServerProcess& server = StartServer();
    EXPECT_NE(server.Stdout().find("Successfully connected to PostgreSQL database\n"),
              std::string::npos)
        << server.Stdout();
    auto log = ProcessLog(server.Stderr());
    long starting = IndexOf(log, "Server starting on port " + std::to_string(server.Port()));
    EXPECT_GE(starting, 0) << server.Stderr();

    server.Signal(sig);
    auto status = server.WaitExit(40s);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0) << server.Stderr();
    // The log has to be fetched again: the copy taken before the signal cannot contain the
    // shutdown lines. The index of the starting line stays valid because the log only grows.
    log = ProcessLog(server.Stderr());
    long shutting = IndexOf(log, "Shutting down server...");
    long exited = IndexOf(log, "Server exited gracefully");
    EXPECT_GT(shutting, starting) << server.Stderr();
    EXPECT_GT(exited, shutting) << server.Stderr();
    // This message would mean that the grace period ran out. With no request in progress the stop
    // must finish without being forced.
    EXPECT_EQ(IndexOf(log, "Server forced to shutdown: context deadline exceeded"), -1);
  }
}

TEST_F(FrameTest, RunningRequestFinishesBeforeTheProcessExits) {
  ServerProcess& server = StartServer();

  // Another session holds the users table, so a sign-in waits inside the database.
  pqxx::connection locker(db_.ConnectionString());
  // The lock lives as long as this transaction. ACCESS EXCLUSIVE conflicts with every other table
  // lock, even that of a plain SELECT, so the sign-in blocks on its first read of the table until
  // lock_tx is aborted.
  pqxx::work lock_tx(locker);
  lock_tx.exec("LOCK TABLE users IN ACCESS EXCLUSIVE MODE");

  // Set only after the reply has been stored, so a true value means the request is over. The reply
  // itself is not atomic and is read only after the thread has been joined.
  std::atomic<bool> done{false};
  HttpReply reply;
  std::thread request([&] {
    reply =
        client_->Post("/api/v1/auth/login", nlohmann::json{{"email", "a@b.co"}, {"password", "x"}});
    done = true;
  });
  // A failing ASSERT returns from the test at once, and destroying a std::thread that is still
  // joinable terminates the whole test program. This guard is destroyed before the thread it
  // refers to and joins it if the test has not done so.
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{request};

  // Waits until PostgreSQL reports a session of this database blocked on a lock, which shows that
  // the request has reached the table. Testing done as well ends the wait early when the sign-in
  // is answered without touching the table.
  bool waiting = WaitUntil(
      [&] {
        return done || db_.Count(
                           "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                           "current_database() AND wait_event_type = 'Lock'") > 0;
      },
      20s);
  // The test proves nothing if the request never blocked. The lock is released before the join,
  // since a request that blocked late could otherwise not finish, and the join makes the reply
  // readable for the message.
  if (done || !waiting) {
    lock_tx.abort();
    request.join();
    FAIL() << "POST /api/v1/auth/login did not wait for the users table (status " << reply.status
           << ", body " << reply.body << "); the sign-in must read the users table";
  }

  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitForStderr("Shutting down server...", 10s)) << server.Stderr();
  // No new connection is accepted once the stop has begun...
  EXPECT_TRUE(WaitUntil([&] { return client_->Get("/health").status == 0; }, 10s));
  // ...but the running request holds up the exit.
  EXPECT_TRUE(server.Running()) << server.Stderr();
  // Shows that the request was still unanswered while new connections were being refused, so the
  // process was alive because of that request and the two checks belong together.
  EXPECT_FALSE(done);

  // Releasing the lock lets the sign-in run to its end during the stop. It must get a real reply,
  // neither a broken connection (status 0) nor a server error.
  lock_tx.abort();
  request.join();
  EXPECT_NE(reply.status, 0) << reply.error;
  EXPECT_LT(reply.status, 500) << reply.body;

  auto status = server.WaitExit(40s);
  ASSERT_TRUE(status.has_value()) << "still running after the request ended";
  EXPECT_EQ(*status, 0) << server.Stderr();
  auto log = ProcessLog(server.Stderr());
  EXPECT_GE(IndexOf(log, "Shutting down server..."), 0) << server.Stderr();
  EXPECT_GE(IndexOf(log, "Server exited gracefully"), 0) << server.Stderr();
}

// Requests answered while the process is told to stop, on routes run by the handler workers
// and on the health route answered where it is read: each answered request has its log line
// by the time the process has exited.
TEST_F(FrameTest, EveryAnsweredRequestIsLoggedWhenStoppedUnderLoad) {
  ServerProcess& server = StartServer();
  // Clients with an even number ask for the health route and the odd ones for an unknown path, so
  // four threads load each kind. The checks at the end use the same parity to choose the log to
  // search.
  constexpr int kClients = 8;
  std::atomic<bool> stop{false};
  std::atomic<int> answered_total{0};
  // Each thread appends only to the vector at its own index, and the outer vector has its full
  // size before the threads start, so no lock is needed. The test reads the contents only after
  // joining all the threads.
  std::vector<std::vector<std::string>> answered(kClients);
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t) {
    // The thread number is captured by value because the loop variable changes while the threads
    // run. Everything else is shared by reference and must outlive the threads.
    clients.emplace_back([&, t] {
      TestClient client(server.Port());
      const bool health = t % 2 == 0;
      for (int i = 0; !stop; ++i) {
        std::string id = "load-" + std::to_string(t) + "-" + std::to_string(i);
        HttpReply reply =
            client.Get(health ? "/health" : "/api/v1/no-such-thing?n=" + id, {{"debug-id", id}});
        if (reply.status == 0) break;  // no longer accepted: the stop has begun
        // An id counts as answered only when the expected status arrived in full. A request cut
        // off by the stop is not recorded, so no log line is demanded for it.
        if (reply.status == (health ? 200 : 404)) {
          answered[t].push_back(id);
          ++answered_total;
        }
      }
    });
  }
  // Covers the early return of a failing ASSERT: the clients would loop for as long as the server
  // answers, so the flag has to be set before they are joined.
  struct Joiner {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    ~Joiner() {
      stop = true;
      for (auto& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } joiner{clients, stop};

  // Waiting for 400 answers makes sure that the signal falls into steady traffic and not into the
  // start of the threads.
  ASSERT_TRUE(WaitUntil([&] { return answered_total >= 400; }, 30s));
  server.Signal(SIGTERM);
  auto status = server.WaitExit(40s);
  // Clients normally leave their loop on the first refused connection. The flag also ends them
  // when the server failed to exit and still answers; otherwise the joins would never return.
  stop = true;
  for (auto& t : clients) t.join();
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*status, 0) << server.Stderr();

  // Multisets keep repeated ids, so count() gives 2 for a request logged twice; a plain set would
  // hide that.
  std::multiset<std::string> request_lines;
  std::multiset<std::string> health_lines;
  for (const auto& line : server.StdoutJsonLines()) {
    std::string msg = line.value("msg", "");
    std::string id = line.value("CorrelationID", "");
    if (msg.rfind("CompletedHTTPRequest", 0) == 0) request_lines.insert(id);
    if (msg == "Health Check success") health_lines.insert(id);
  }
  for (int t = 0; t < kClients; ++t) {
    const auto& lines = t % 2 == 0 ? health_lines : request_lines;
    for (const auto& id : answered[t]) {
      // The check runs in one direction only: each answered id needs exactly one line, while a
      // logged id without an answer is allowed. For example, "load-3-17" comes from client 3,
      // which is odd, and is looked up among the request lines.
      ASSERT_EQ(lines.count(id), 1u)
          << id << " answered but logged " << lines.count(id) << " times";
    }
  }
}

// A signal that arrives while the process is still starting (connected to the database, not
// yet serving) must stop it as well.
TEST_F(FrameTest, SignalDuringStartStopsTheProcess) {
  // StartServer is not used here, because it would return only after Start. Launch lets the test
  // act in the gap between the database connection and serving, which the output line below marks.
  ServerProcess server(db_.Config());
  server.Launch();
  ASSERT_TRUE(server.WaitForStdout("Successfully connected to PostgreSQL database", 30s))
      << server.Stderr();
  server.Signal(SIGTERM);
  auto status = server.WaitExit(40s);
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM\n" << server.Stderr();
  EXPECT_EQ(*status, 0) << server.Stderr();
}

TEST_F(FrameTest, IdleKeepAliveConnectionDoesNotDelayTheExit) {
  ServerProcess& server = StartServer();
  RawConnection idle(server.Port());
  idle.Send("GET /health HTTP/1.1\r\nHost: t\r\nConnection: keep-alive\r\n\r\n");
  // The reply is read completely before the signal, so the connection is idle at that moment and
  // not in the middle of a request. The check on the Connection header makes sure that the server
  // really kept it open.
  HttpReply first = idle.ReadReply(10s);
  ASSERT_EQ(first.status, 200) << first.error;
  ASSERT_NE(first.Header("Connection"), "close");

  server.Signal(SIGTERM);
  // Well inside the 30 s grace and far from the 60 s idle time-out.
  auto status = server.WaitExit(25s);
  ASSERT_TRUE(status.has_value()) << "the idle connection held up the exit\n" << server.Stderr();
  EXPECT_EQ(*status, 0) << server.Stderr();
  EXPECT_TRUE(idle.WaitClosed(5s));
}

// A balancer reuses a kept-alive connection without warning: a request it sends just after
// the stop began still gets its answer (closing the connection), and the process then exits.
TEST_F(FrameTest, ARequestOnAKeptAliveConnectionRightAfterTheStopIsAnswered) {
  ServerProcess& server = StartServer();
  RawConnection kept(server.Port());
  // No Connection header is sent: in HTTP/1.1 a connection stays open by default, so the "close"
  // seen in the second reply is the server's own decision.
  const std::string request = "GET /health HTTP/1.1\r\nHost: t\r\n\r\n";
  kept.Send(request);
  ASSERT_EQ(kept.ReadReply(10s).status, 200);

  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitForStderr("Shutting down server...", 10s)) << server.Stderr();
  std::this_thread::sleep_for(200ms);  // the stop has reached the connections
  kept.Send(request);
  HttpReply late = kept.ReadReply(10s);
  EXPECT_EQ(late.status, 200) << late.error;
  // The header tells the client not to reuse the connection, and the server must then really close
  // it, which the next check verifies.
  EXPECT_EQ(late.Header("Connection"), "close");
  EXPECT_TRUE(kept.WaitClosed(5s));
  kept.CloseWrite();
  auto status = server.WaitExit(25s);
  ASSERT_TRUE(status.has_value()) << server.Stderr();
  EXPECT_EQ(*status, 0) << server.Stderr();
}

// A port held by something else: a plain listening socket, or another running instance.
TEST_F(FrameTest, PortInUseIsRefused) {
  int port = FreePort();
  // SOCK_CLOEXEC keeps the descriptor out of the server process started below; only the test
  // itself holds the port.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port and address must be in network byte order. INADDR_ANY takes the port on all IPv4
  // addresses, so the conflict does not depend on which of them the server chooses.
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 8), 0);

  ServerOptions options;
  options.port = port;
  ServerProcess blocked(db_.Config(), options);
  auto status = blocked.StartExpectingExit(30s);
  ::close(fd);
  ASSERT_TRUE(status.has_value()) << "started on a port that is in use";
  EXPECT_EQ(*status, 1);
  auto log = ProcessLog(blocked.Stderr());
  // Only the beginning is compared, because the rest of the message carries the reason for the
  // failure.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
    return m.rfind("Failed to start server: ", 0) == 0;
  })) << blocked.Stderr();
}

TEST_F(FrameTest, SecondInstanceOnTheSamePortIsRefused) {
  ServerProcess& first = StartServer();
  ServerOptions options;
  // This differs from the foreign socket above because both sides set the same socket options. On
  // Linux two listeners can share a port if both use SO_REUSEPORT, so two instances could run side
  // by side unnoticed.
  options.port = first.Port();
  ServerProcess second(db_.Config(), options);
  auto status = second.StartExpectingExit(20s);
  ASSERT_TRUE(status.has_value()) << "a second instance runs on port " << first.Port()
                                  << " beside the first one\n"
                                  << second.Stderr();
  EXPECT_EQ(*status, 1);
  EXPECT_NE(second.Stderr().find("Failed to start server: "), std::string::npos) << second.Stderr();
  // The refused start must leave the first instance untouched: still running and still answering
  // on the contested port.
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(client_->Get("/health").status, 200);
}

// ---- refused starts ----

struct Refusal {
  // Becomes the last part of the test name, so it has to be unique in the table and may not
  // contain spaces or punctuation.
  const char* name;
  // Builds the process for the test database.
  std::function<ServerProcess(TestDatabase&)> make;
  // Exit status; -1 for any failure status.
  ExitStatus status;
  // Where the reason goes: "stdout-fatal" (a fatal line of the structured log on standard
  // output) or "stderr" (standard error).
  const char* where;
  // Text that must occur somewhere in the place named by "where". ExitsWithAReason also compares
  // it with fixed strings to decide which further checks apply, so rewording an entry can change
  // what is checked.
  const char* needle;
};

// Starts from the default options and changes only what the case is about, so the refusal can be
// traced to that one setting.
ServerProcess WithOptions(TestDatabase& db, const std::function<void(ServerOptions&)>& edit) {
  ServerOptions options;
  edit(options);
  return ServerProcess(db.Config(), options);
}

ServerProcess WithDatabase(TestDatabase& db,
                           const std::function<void(korvel::config::Database&)>& edit) {
  // This is a copy: the edit affects only the process under test, and the test database keeps its
  // own settings.
  auto cfg = db.Config();
  edit(cfg);
  return ServerProcess(cfg);
}

// Each entry spoils exactly one thing in an otherwise valid setup: a setting, the database
// address, the port or the configuration file. The "Missing" entries reset an optional setting,
// which is a different case from giving it a bad value.
const Refusal kRefusals[] = {
    {"EmptyJwtSecret",
     [](TestDatabase& db) { return WithOptions(db, [](auto& o) { o.jwt_secret = ""; }); }, 1,
     "stdout-fatal", "jwt.token.secret"},
    {"MissingJwtSecret",
     [](TestDatabase& db) { return WithOptions(db, [](auto& o) { o.jwt_secret.reset(); }); }, 1,
     "stdout-fatal", "jwt.token.secret"},
    {"MissingLogLevel",
     [](TestDatabase& db) { return WithOptions(db, [](auto& o) { o.log_level.reset(); }); }, 1,
     "stdout-fatal", "level"},
    {"UnknownLogLevel",
     [](TestDatabase& db) { return WithOptions(db, [](auto& o) { o.log_level = "verbose"; }); }, 1,
     "stdout-fatal", "verbose"},
    {"DatabaseUnreachable",
     [](TestDatabase& db) {
       // A port picked as free has no listener, so the connection attempt fails although the rest
       // of the database settings are right.
       return WithDatabase(db, [](auto& c) { c.port = std::to_string(FreePort()); });
     },
     1, "stderr", ""},
    {"DatabaseMissing",
     [](TestDatabase& db) { return WithDatabase(db, [](auto& c) { c.db = "no_such_database"; }); },
     1, "stderr", ""},
    {"InvalidPort",
     [](TestDatabase& db) {
       // Port 1 is a known value that makes the text to replace predictable. If BuildYaml wrote
       // the port in another form, the replacement would find nothing and the case would no longer
       // test a bad port.
       std::string yaml = ServerProcess::BuildYaml(db.Config(), ServerOptions{}, 1);
       return ServerProcess::FromYaml(ReplaceAll(yaml, "port: \"1\"", "port: \"not-a-port\""));
     },
     1, "stderr", "Failed to start server: "},
    {"ConfigFileOfTheModeMissing",
     [](TestDatabase& db) {
       // The file is valid in itself; the start fails because the two modes differ, so that the
       // file belonging to the chosen mode does not exist.
       std::string yaml = ServerProcess::BuildYaml(db.Config(), ServerOptions{}, FreePort());
       return ServerProcess::FromYaml(yaml, 0, "production", "development");
     },
     -1, "stderr", "failed to read config file: "},
    {"ConfigNotYaml",
     [](TestDatabase&) { return ServerProcess::FromYaml("server: [port\n  : :\n"); }, -1, "stderr",
     "failed to unmarshal config: "},
    {"ConfigWithTextForAnInteger",
     [](TestDatabase& db) {
       std::string yaml = ServerProcess::BuildYaml(db.Config(), ServerOptions{}, FreePort());
       // The search text contains the key and its current number, so only this entry changes. With
       // a value of 5, for example, "max-idle-connections-in-second: 5" becomes
       // "max-idle-connections-in-second: ten", which is valid YAML of the wrong type.
       std::string key = "max-idle-connections-in-second: ";
       return ServerProcess::FromYaml(
           ReplaceAll(yaml, key + std::to_string(db.Config().max_idle_connections), key + "ten"));
     },
     -1, "stderr", "failed to unmarshal config: "},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it, failure messages would show the raw bytes of the parameter.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedStart : public ::testing::TestWithParam<Refusal> {
 protected:
  TestDatabase db_;
};

TEST_P(RefusedStart, ExitsWithAReason) {
  const Refusal& r = GetParam();
  ServerProcess server = r.make(db_);
  auto status = server.StartExpectingExit(30s);
  ASSERT_TRUE(status.has_value()) << "the server started although it should refuse\n"
                                  << server.Stderr();
  // A negative status in the table stands for "any failure", since these cases do not fix the
  // exact number; only success is excluded.
  if (r.status < 0) {
    EXPECT_NE(*status, 0);
  } else {
    EXPECT_EQ(*status, r.status) << server.Stderr() << server.Stdout();
  }
  // Only a failure to listen comes after the serving thread has announced itself.
  bool listen_failure = std::string(r.needle) == "Failed to start server: ";
  if (!listen_failure) {
    EXPECT_EQ(server.Stderr().find("Server starting on port"), std::string::npos);
  }

  std::string where = r.where;
  if (where == "stdout-fatal") {
    auto fatal = LinesAtLevel(server, "fatal");
    // Exactly one fatal line is expected, so the process must stop at the first fatal problem and
    // report it once.
    ASSERT_EQ(fatal.size(), 1u) << server.Stdout();
    EXPECT_NE(fatal[0].value("msg", "").find(r.needle), std::string::npos) << fatal[0].dump();
    EXPECT_TRUE(fatal[0].contains("time"));
  } else {
    std::string err = server.Stderr();
    EXPECT_NE(err.find(r.needle), std::string::npos) << err;
    // The comparison is case-sensitive: reasons beginning with "failed to", from reading the
    // configuration, are exempt from the prefix check, while "Failed to start server: " is not.
    if (*status == 1 && std::string(r.needle).rfind("failed to", 0) != 0) {
      // Fatal lines of the process log carry the date-time prefix.
      EXPECT_FALSE(ProcessLog(err).empty()) << err;
    }
  }
}

// The generator takes the name from the table, which gives names such as
// Frame/RefusedStart.ExitsWithAReason/InvalidPort instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Frame, RefusedStart, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- run mode and logging settings ----

struct ModeCase {
  const char* name;
  // An absent value leaves ENV_MODE unset, which the server must report differently from a
  // variable that is set but empty.
  std::optional<std::string> env_mode;
  // Both the mode whose file is created and the mode expected in the start lines. Where it differs
  // from env_mode, the server has to fall back to it.
  const char* config_mode;
  const char* fallback;  // the line saying why it fell back to development; nullptr: none
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RunModeFile : public ::testing::TestWithParam<ModeCase> {
 protected:
  TestDatabase db_;
};

TEST_P(RunModeFile, StartsFromTheFileOfTheMode) {
  ServerOptions options;
  options.env_mode = GetParam().env_mode;
  options.config_mode = GetParam().config_mode;
  ServerProcess server(db_.Config(), options);
  server.Start();  // only that one file exists
  EXPECT_EQ(TestClient(server.Port()).Get("/health").status, 200);

  // The start lines name the mode and the file read, before the server starts.
  auto log = ProcessLog(server.Stderr());
  const std::string mode = GetParam().config_mode;
  long read = IndexOf(log, "Configuration read from " + server.WorkDir() + "/infra/" + mode +
                               ".yaml (ENV_MODE " + mode + ")");
  EXPECT_GE(read, 0) << server.Stderr();
  EXPECT_GT(IndexOf(log, "Server starting on port " + std::to_string(server.Port())), read);
  // Finds the first message that begins with "ENV_MODE ". The line about the configuration file
  // contains that text too, but not at its start, so it is not taken for a fallback notice.
  long about_mode = -1;
  for (size_t i = 0; i < log.size() && about_mode < 0; ++i) {
    if (log[i].rfind("ENV_MODE ", 0) == 0) about_mode = static_cast<long>(i);
  }
  if (GetParam().fallback) {
    // Equality alone would also hold if both indexes were -1, so the next check requires that the
    // line exists. Together they show that the first notice about the mode is the expected one.
    EXPECT_EQ(about_mode, IndexOf(log, GetParam().fallback)) << server.Stderr();
    EXPECT_GE(about_mode, 0) << server.Stderr();
    EXPECT_LT(about_mode, read);
  } else {
    EXPECT_EQ(about_mode, -1) << server.Stderr();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frame, RunModeFile,
    ::testing::Values(
        ModeCase{"Unset", std::nullopt, "development",
                 "ENV_MODE is not set: falling back to development"},
        ModeCase{"Empty", "", "development", "ENV_MODE is empty: falling back to development"},
        ModeCase{"Unknown", "staging", "development",
                 "ENV_MODE \"staging\" is not local, development or production: falling back to "
                 "development"},
        ModeCase{"UpperCaseProduction", "PRODUCTION", "development",
                 "ENV_MODE \"PRODUCTION\" is not local, development or production: falling back "
                 "to development"},
        ModeCase{"Development", "development", "development", nullptr},
        ModeCase{"Production", "production", "production", nullptr},
        ModeCase{"Local", "local", "local", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct LogCase {
  const char* name;
  const char* format;
  const char* level;
  // The two flags are the expected outcome: whether the request line is JSON, and whether it
  // appears at all at the configured level.
  bool json_lines;
  bool request_line;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogSettings : public ::testing::TestWithParam<LogCase> {
 protected:
  TestDatabase db_;
};

TEST_P(LogSettings, FormatAndLevelOfTheRequestLog) {
  const LogCase& c = GetParam();
  ServerOptions options;
  options.log_format = c.format;
  options.log_level = c.level;
  ServerProcess server(db_.Config(), options);
  server.Start();
  HttpReply reply = TestClient(server.Port()).Get("/nope", {{"debug-id", "log-probe"}});
  ASSERT_EQ(reply.status, 404) << reply.error;

  // The request line is written before the reply leaves, so it is there by now if at all.
  std::string out = server.Stdout();
  std::vector<std::string> request_lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // The marker is searched anywhere in the line, because in the text format other fields may
    // come before the message.
    if (line.find("CompletedHTTPRequest") != std::string::npos) request_lines.push_back(line);
  }
  // With a level above info the line must be missing. Returning here matters, since the checks
  // below need a line to look at.
  if (!c.request_line) {
    EXPECT_TRUE(request_lines.empty()) << out;
    return;
  }
  ASSERT_EQ(request_lines.size(), 1u) << out;
  const std::string& line = request_lines.front();
  if (c.json_lines) {
    // The last argument turns exceptions off: a line that is not JSON yields a discarded value,
    // which the next check reports together with the line itself.
    auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    EXPECT_EQ(json["level"], "info");
    EXPECT_EQ(json["CorrelationID"], "log-probe");
    EXPECT_EQ(json["ResponseStatusCode"], "404");
  } else {
    EXPECT_NE(line.front(), '{') << line;
    EXPECT_NE(line.find("level=info"), std::string::npos) << line;
    EXPECT_NE(line.find("CorrelationID=log-probe"), std::string::npos) << line;
    EXPECT_NE(line.find("ResponseStatusCode=404"), std::string::npos) << line;
  }
}

// The cases show that the format is matched exactly, so "JSON" gives text lines, while the level
// is accepted in upper case too. The request line is written at info level, so "WARNING" and
// "error" suppress it and "debug" does not.
INSTANTIATE_TEST_SUITE_P(
    Frame, LogSettings,
    ::testing::Values(LogCase{"JsonInfo", "json", "info", true, true},
                      LogCase{"UpperCaseJsonIsText", "JSON", "info", false, true},
                      LogCase{"TextUpperCaseLevel", "text", "INFO", false, true},
                      LogCase{"JsonDebug", "json", "debug", true, true},
                      LogCase{"JsonWarning", "json", "WARNING", true, false},
                      LogCase{"JsonError", "json", "error", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
