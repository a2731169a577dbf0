// The connection handling of the service process: many idle connections, slow clients,
// header limits, pipelining, and the stop on a signal with many requests in flight.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tenant_fixture.h"
#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace {

using korvel::testing::HttpReply;
using korvel::testing::RawConnection;
using korvel::testing::ServerOptions;
using korvel::testing::ServerProcess;
using korvel::testing::TestClient;
using korvel::testing::TestDatabase;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Connections to `port` that process `pid` has accepted: its socket descriptors whose
// established TCP socket has `port` as the local port.
size_t AcceptedConnections(pid_t pid, int port) {
  std::set<std::string> inodes;
  std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir)) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // column names
  size_t count = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    int local_port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    if (local_port == port && state == "01" && inodes.contains(inode)) ++count;
  }
  return count;
}

class ConnectionsTest : public ::testing::Test {
 protected:
  ServerProcess& StartServer(ServerOptions options = {}) {
    server_ = std::make_unique<ServerProcess>(db_.Config(), std::move(options));
    server_->Start();
    client_ = std::make_unique<TestClient>(server_->Port());
    return *server_;
  }

  // A fresh client's /health, with the time it took.
  std::pair<HttpReply, std::chrono::milliseconds> TimedHealth() {
    auto started = std::chrono::steady_clock::now();
    HttpReply reply = client_->Get("/health");
    return {reply, std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)};
  }

  TestDatabase db_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> client_;
};

// An open connection costs no thread: neither connections that never sent a byte nor
// keep-alive connections between requests keep another client waiting.
TEST_F(ConnectionsTest, ThousandIdleConnectionsDoNotKeepOthersWaiting) {
  ServerProcess& server = StartServer();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.Port()));
    if (i % 2 == 0) {
      idle.back()->Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n");
      ASSERT_EQ(idle.back()->ReadReply(10s).status, 200) << "connection " << i;
    }
  }
  // Far below the time-outs at which the held connections would be dropped.
  for (int round = 0; round < 3; ++round) {
    auto [reply, took] = TimedHealth();
    ASSERT_EQ(reply.status, 200) << reply.error;
    EXPECT_LT(took, 2s);
  }
  // The held keep-alive connections are still served.
  for (size_t i = 0; i < idle.size(); i += 100) {
    idle[i]->Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(idle[i]->ReadReply(10s).status, 200) << "connection " << i;
  }
}

// The header time-out covers the whole header block, not each read: a client that trickles
// its header is cut when it runs out, while others are served meanwhile.
TEST_F(ConnectionsTest, SlowHeaderIsCutAtTheHeaderTimeout) {
  ServerOptions options;
  options.server_settings = {"header-timeout-in-second: 2"};
  ServerProcess& server = StartServer(options);

  RawConnection slow(server.Port());
  const std::string request = "GET /health HTTP/1.1\r\nHost: t\r\nX-Padding: aaaaaaaaaaaaa\r\n\r\n";
  std::atomic<bool> cut{false};
  std::atomic<size_t> sent{0};
  std::thread trickle([&] {
    for (char c : request) {
      try {
        slow.Send(std::string_view(&c, 1));
      } catch (const std::exception&) {
        cut = true;
        return;
      }
      ++sent;
      std::this_thread::sleep_for(250ms);
      if (cut) return;
    }
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() { t.join(); }
  } joiner{trickle};

  for (int i = 0; i < 5; ++i) {
    auto [reply, took] = TimedHealth();
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_LT(took, 2s);
  }
  bool closed = slow.WaitClosed(6s);
  cut = true;
  EXPECT_TRUE(closed) << "still open after " << sent << " header bytes";
  EXPECT_LT(sent.load(), request.size()) << "the whole header arrived before the cut";
  EXPECT_TRUE(server.Running());
}

// Requests the transport refuses before routing: each answered with its status, the
// connection closed, and the server serving on.
TEST_F(ConnectionsTest, RefusedRequestsGetTheirStatusAndTheConnectionIsClosed) {
  ServerProcess& server = StartServer();
  std::string many_fields;
  for (int i = 0; i < 150; ++i) many_fields += "X-F" + std::to_string(i) + ": v\r\n";
  std::string chunked_body;
  for (int i = 0; i < 40; ++i) chunked_body += "8000\r\n" + std::string(0x8000, 'a') + "\r\n";
  chunked_body += "0\r\n\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"a 20 KiB header field",
       "GET /health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(20 * 1024, 'h') + "\r\n\r\n",
       431},
      {"too many header fields", "GET /health HTTP/1.1\r\nHost: t\r\n" + many_fields + "\r\n", 431},
      {"two differing Content-Length headers",
       "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n"
       "Content-Length: 3\r\n\r\n{}",
       400},
      {"a malformed request line", "GET/health HTTP/1.1 x\r\nHost: t\r\n\r\n", 400},
      {"a request line of spaces", "   \r\n\r\n", 400},
      {"a bad chunk size",
       "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       400},
      {"a chunked body above the route's limit",
       "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n" +
           chunked_body,
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection conn(server.Port());
    conn.Send(c.bytes);
    HttpReply reply = conn.ReadReply(10s);
    EXPECT_EQ(reply.status, c.status) << reply.error << " " << reply.body.substr(0, 200);
    if (c.status == 413) {
      EXPECT_EQ(reply.Json()["errors"][0]["code"], "413") << reply.body;
    }
    EXPECT_FALSE(reply.Header("debug-id").empty()) << "the global middleware did not run";
    EXPECT_TRUE(conn.WaitClosed(15s));
  }
  // A chunked body within the limit reaches the handler.
  RawConnection conn(server.Port());
  conn.Send(
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
  HttpReply small = conn.ReadReply(10s);
  EXPECT_GE(small.status, 400) << small.error;
  EXPECT_LT(small.status, 413) << small.body;
  EXPECT_EQ(client_->Get("/health").status, 200);
}

// Requests sent back to back on one connection are all answered, in the order sent.
TEST_F(ConnectionsTest, PipelinedRequestsAreAnsweredInOrder) {
  ServerProcess& server = StartServer();
  struct Step {
    std::string request;
    int status;
  };
  const Step steps[] = {
      {"GET /health HTTP/1.1\r\nHost: t\r\ndebug-id: p0\r\n\r\n", 200},
      {"GET /nope HTTP/1.1\r\nHost: t\r\ndebug-id: p1\r\n\r\n", 404},
      {"POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\ndebug-id: p2\r\n"
       "Content-Type: application/json\r\nContent-Length: 9\r\n\r\n{not json",
       400},
      {"GET /health/ HTTP/1.1\r\nHost: t\r\ndebug-id: p3\r\n\r\n", 301},
      {"GET /health HTTP/1.1\r\nHost: t\r\ndebug-id: p4\r\n\r\n", 200},
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "in one write" : "split across writes");
    RawConnection conn(server.Port());
    std::string all;
    for (const auto& s : steps) all += s.request;
    if (round == 0) {
      conn.Send(all);
    } else {
      // Boundaries that fall inside requests.
      for (size_t i = 0; i < all.size(); i += 37) conn.Send(all.substr(i, 37));
    }
    for (size_t i = 0; i < std::size(steps); ++i) {
      HttpReply reply = conn.ReadReply(10s);
      EXPECT_EQ(reply.status, steps[i].status) << "reply " << i << " " << reply.error;
      EXPECT_EQ(reply.Header("debug-id"), "p" + std::to_string(i));
    }
  }
}

// A kept-alive connection is closed once it has waited the idle time-out since its last
// reply, not since its request arrived; one that keeps sending within the time-out stays open.
TEST_F(ConnectionsTest, KeptAliveConnectionIsClosedAfterTheIdleTimeout) {
  ServerOptions options;
  options.server_settings = {"idle-timeout-in-second: 1"};
  ServerProcess& server = StartServer(options);
  const std::string health = "GET /health HTTP/1.1\r\nHost: t\r\n\r\n";

  RawConnection busy(server.Port());
  for (int i = 0; i < 5; ++i) {
    busy.Send(health);
    HttpReply reply = busy.ReadReply(10s);
    ASSERT_EQ(reply.status, 200) << "request " << i << " " << reply.error;
    std::this_thread::sleep_for(600ms);  // 3 s in all, each gap well inside the time-out
  }

  RawConnection idle(server.Port());
  idle.Send(health);
  ASSERT_EQ(idle.ReadReply(10s).status, 200);
  auto replied = std::chrono::steady_clock::now();
  EXPECT_TRUE(idle.WaitClosed(10s));
  auto waited = std::chrono::steady_clock::now() - replied;
  EXPECT_GE(waited, 900ms);
  EXPECT_LT(waited, 5s);
}

// Many clients at once keep connections alive, pipeline bursts of requests and walk away in
// the middle of them (before, between and while replies are written); every reply a client
// reads is the one for its request, in order, and the server keeps serving throughout.
TEST_F(ConnectionsTest, PipeliningClientsThatAbortLeaveTheServerServing) {
  ServerProcess& server = StartServer();
  constexpr int kClients = 12;
  constexpr int kRounds = 40;
  std::atomic<int> wrong{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t) {
    clients.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        RawConnection conn(server.Port());
        const int burst = 1 + (t + round) % 6;
        std::string bytes;
        for (int i = 0; i < burst; ++i) {
          std::string id =
              std::to_string(t) + "-" + std::to_string(round) + "-" + std::to_string(i);
          bytes +=
              (i % 2 == 0 ? "GET /health HTTP/1.1\r\n" : "GET /nope?x=" + id + " HTTP/1.1\r\n");
          bytes += "Host: t\r\ndebug-id: " + id + "\r\n\r\n";
        }
        // Some rounds end the connection after sending, some after part of the replies, some
        // with half a request still to come; the others read everything.
        switch (round % 4) {
          case 0:
            conn.Send(bytes);
            break;
          case 1:
            conn.Send(bytes + "GET /health HTTP/1.1\r\nHo");
            break;
          default: {
            conn.Send(bytes);
            int to_read = round % 4 == 2 ? burst / 2 : burst;
            for (int i = 0; i < to_read; ++i) {
              HttpReply reply = conn.ReadReply(10s);
              std::string id =
                  std::to_string(t) + "-" + std::to_string(round) + "-" + std::to_string(i);
              if (reply.status != (i % 2 == 0 ? 200 : 404) || reply.Header("debug-id") != id) {
                ++wrong;
              }
              ++answered;
            }
          }
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(answered.load(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client_->Get("/health").status, 200);
  }
  EXPECT_TRUE(server.Running());
}

// At the stop signal every request already received is answered and every write it made is
// kept; the process then exits with 0.
class StopWithRequestsInFlight : public korvel::testing::TenantSuite {};

TEST_F(StopWithRequestsInFlight, AnswersAllThreeHundredThenExits) {
  korvel::testing::Tenant tenant = NewTenant();
  // The suite's server is the one stopped here; a category write and a sign-in both wait on
  // locked tables until the signal has arrived.
  pqxx::connection locker(Db().ConnectionString());
  pqxx::work lock_tx(locker);
  lock_tx.exec("LOCK TABLE users IN ACCESS EXCLUSIVE MODE");
  lock_tx.exec("LOCK TABLE categories IN ACCESS EXCLUSIVE MODE");

  constexpr int kRequests = 300;
  std::vector<std::unique_ptr<RawConnection>> conns;
  for (int i = 0; i < kRequests; ++i) {
    conns.push_back(std::make_unique<RawConnection>(Port()));
    std::string body;
    std::string head;
    if (i % 2 == 0) {
      body = nlohmann::json{
          {"email", "nobody" + std::to_string(i) + "@example.com"},
          {"password",
           "x"}}.dump();
      head = "POST /api/v1/auth/login HTTP/1.1\r\n";
    } else {
      body = nlohmann::json{{"name", "Category " + std::to_string(i)}}.dump();
      head = "POST /api/v1/categories HTTP/1.1\r\nAuthorization: Bearer " + tenant.client->Token() +
             "\r\n";
    }
    conns.back()->Send(head + "Host: t\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  ServerProcess& server = Server();
  ASSERT_TRUE(WaitUntil(
      [&] { return AcceptedConnections(server.Pid(), Port()) >= size_t{kRequests}; }, 20s))
      << AcceptedConnections(server.Pid(), Port()) << " connections accepted";
  std::this_thread::sleep_for(300ms);

  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitForStderr("Shutting down server...", 10s)) << server.Stderr();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(server.Running());
  lock_tx.abort();

  int64_t created = 0;
  for (int i = 0; i < kRequests; ++i) {
    HttpReply reply = conns[i]->ReadReply(30s);
    ASSERT_NE(reply.status, 0) << "request " << i << " got no reply: " << reply.error;
    if (i % 2 == 0) {
      EXPECT_EQ(reply.status, 401) << "request " << i << " " << reply.body;
    } else {
      EXPECT_EQ(reply.status, 200) << "request " << i << " " << reply.body;
      if (reply.status == 200) ++created;
    }
    EXPECT_EQ(reply.Header("Connection"), "close") << "request " << i;
  }
  EXPECT_EQ(Db().Count("SELECT count(*) FROM categories WHERE organization_id = '" +
                       tenant.organization_id + "'"),
            created);
  auto status = server.WaitExit(40s);
  ASSERT_TRUE(status.has_value()) << "still running after all replies";
  EXPECT_EQ(*status, 0) << server.Stderr();
}

}  // namespace
