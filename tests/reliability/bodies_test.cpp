// Request bodies under abuse: many large anonymous uploads, bodies that stall, and more
// bodies in flight than the process allows itself to hold. The server's resident memory is
// read from /proc while the attack is under way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr size_t kMiB = size_t{1} << 20;
// A declared upload just under the route's 12 MiB limit, as in the attack.
constexpr size_t kUploadLength = 12582812;

const json kUnavailable = json::parse(R"({"success":false,"data":null,"errors":[{"code":"503",
    "entity":"","cause":"Service temporarily unavailable"}]})");

// VmRSS of the process, in bytes.
size_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      size_t kib = 0;
      fields >> kib;
      return kib * 1024;
    }
  }
  ADD_FAILURE() << "no VmRSS for " << pid;
  return 0;
}

double Sample(const std::string& metrics, const std::string& series) {
  size_t pos = metrics.find("\n" + series + " ");
  if (pos == std::string::npos) return 0;
  size_t start = pos + series.size() + 2;
  return std::stod(metrics.substr(start, metrics.find('\n', start) - start));
}

std::string UploadHead(size_t length, const std::string& token = "") {
  std::string head =
      "POST /api/v1/files/upload HTTP/1.1\r\nHost: t\r\n"
      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
      std::to_string(length) + "\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  return head + "\r\n";
}

// Sends `count` body bytes; false once the server has closed the connection.
bool SendBody(RawConnection& conn, size_t count) {
  const std::string chunk(64 * 1024, 'x');
  try {
    for (size_t sent = 0; sent < count; sent += chunk.size()) {
      conn.Send(std::string_view(chunk).substr(0, std::min(chunk.size(), count - sent)));
    }
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

// A server of its own (with `settings` in its `server` section) on a private database, and an
// admin of a fresh organization signed in on it.
class BodiesTest : public ::testing::Test {
 protected:
  void StartServer(std::vector<std::string> settings = {}) {
    ServerOptions options;
    options.server_settings = std::move(settings);
    server_ = std::make_unique<ServerProcess>(db_.Config(), options);
    server_->Start();
    anonymous_ = std::make_unique<TestClient>(server_->Port());
  }

  std::unique_ptr<TestClient> Admin() {
    const std::string org = util::Uuid::NewV4().ToString();
    const std::string user = util::Uuid::NewV4().ToString();
    const std::string email = "admin-" + user.substr(0, 8) + "@example.com";
    auto hash = util::password::Hash("secret-pass-1");
    EXPECT_TRUE(hash);
    db_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
             org + "', 'Org', 'basic', now(), now())");
    db_.Exec(
        "INSERT INTO users (id, organization_id, name, email, password_hash, role, is_active, "
        "created_at, updated_at) VALUES ('" +
        user + "', '" + org + "', 'Admin', '" + email + "', '" + *hash +
        "', 'admin', true, now(), now())");
    auto client = std::make_unique<TestClient>(server_->Port());
    HttpReply login =
        client->Post("/api/v1/auth/login", json{{"email", email}, {"password", "secret-pass-1"}});
    EXPECT_EQ(login.status, 200) << login.body;
    client->SetToken(login.Json()["data"]["token"].get<std::string>());
    return client;
  }

  TestDatabase db_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> anonymous_;
};

// 64 connections each declare a 12 MiB upload without a token and send all of it but the last
// byte. Each is refused from its header, the body never buffered: the server's resident
// memory stays within 64 MiB of what it was idle, every client has its 401 (counted and logged
// under the route like any refusal), and every connection is closed.
TEST_F(BodiesTest, AnonymousUploadsAreRefusedBeforeTheirBodies) {
  StartServer();
  const pid_t pid = server_->Pid();
  const int port = server_->Port();
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(anonymous_->Get("/health").status, 200);
    ASSERT_EQ(anonymous_->Get("/api/v1/files/user").status, 401);
  }
  const size_t idle = ResidentBytes(pid);

  constexpr int kConnections = 64;
  std::mutex mu;
  std::condition_variable cv;
  int sent = 0;
  bool measured = false;
  std::vector<HttpReply> replies(kConnections);
  std::vector<char> closed(kConnections, 0);
  std::vector<std::thread> clients;
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&, i] {
      RawConnection conn(port);
      conn.Send(UploadHead(kUploadLength));
      SendBody(conn, kUploadLength - 1);
      std::unique_lock lock(mu);
      ++sent;
      cv.notify_all();
      cv.wait(lock, [&] { return measured; });
      lock.unlock();
      replies[i] = conn.ReadReply(10s);
      closed[i] = conn.WaitClosed(20s);
    });
  }
  size_t peak = 0;
  {
    std::unique_lock lock(mu);
    bool all = cv.wait_for(lock, 120s, [&] { return sent == kConnections; });
    peak = ResidentBytes(pid);
    measured = true;
    cv.notify_all();
    EXPECT_TRUE(all) << sent << " of " << kConnections << " clients finished sending";
  }
  for (auto& t : clients) t.join();

  EXPECT_LT(peak, idle + 64 * kMiB)
      << "idle " << idle / kMiB << " MiB, under the attack " << peak / kMiB << " MiB";
  for (int i = 0; i < kConnections; ++i) {
    SCOPED_TRACE("connection " + std::to_string(i));
    ASSERT_EQ(replies[i].status, 401) << replies[i].error;
    json body = replies[i].Json();
    EXPECT_EQ(body["error"], "auth_error");
    EXPECT_EQ(body["message"], "Authorization token is required");
    EXPECT_EQ(replies[i].Header("Connection"), "close");
    EXPECT_TRUE(closed[i]);
  }
  HttpReply metrics = anonymous_->Get("/metrics");
  EXPECT_EQ(
      Sample(
          metrics.body,
          R"(korvel_http_requests_total{method="POST",route="/api/v1/files/upload",status="401"})"),
      kConnections);
  int logged = 0;
  for (const auto& line : server_->StdoutJsonLines()) {
    std::string msg = line.value("msg", "");
    if (msg.find("RequestPath:/api/v1/files/upload ") != std::string::npos &&
        msg.find("ResponseStatusCode:401 ") != std::string::npos) {
      ++logged;
    }
  }
  EXPECT_EQ(logged, kConnections);
  EXPECT_EQ(anonymous_->Get("/health").status, 200);
}

// An admitted body that stops coming is cut at the read time-out, 15 s by default, and the
// server serves others meanwhile.
TEST_F(BodiesTest, StalledBodyIsCutAtTheReadTimeout) {
  StartServer();
  auto admin = Admin();
  RawConnection conn(server_->Port());
  conn.Send(UploadHead(kUploadLength, admin->Token()));
  ASSERT_TRUE(SendBody(conn, kMiB));
  const auto stalled = std::chrono::steady_clock::now();
  EXPECT_EQ(admin->Get("/api/v1/files/user").status, 200);
  EXPECT_TRUE(conn.WaitClosed(40s));
  const auto held = std::chrono::steady_clock::now() - stalled;
  EXPECT_GE(held, 14s);
  EXPECT_LT(held, 25s);
  EXPECT_EQ(anonymous_->Get("/health").status, 200);
}

// With room for two 12 MiB bodies, two stalled uploads hold the bound: a third body that does
// not fit is answered 503 (the outage envelope) without being read, while requests without a
// body or with one that fits are served. Once the stalled bodies are cut at the read time-out
// their memory is given back and the same upload goes through.
TEST_F(BodiesTest, BodyMemoryBoundAnswers503PastItAndServesOthers) {
  StartServer({"max-body-memory-in-megabytes: 30", "body-timeout-in-second: 3"});
  auto admin = Admin();
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 2; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(server_->Port()));
    stalled.back()->Send(UploadHead(kUploadLength, admin->Token()));
    ASSERT_TRUE(SendBody(*stalled.back(), kMiB));
  }
  std::this_thread::sleep_for(500ms);  // both admitted and holding their bytes

  const std::vector<FormPart> seven_mib = {
      {"file", std::string(7 * kMiB, 'p'), "big.bin", "application/octet-stream"},
      {"file_type", "other", "", ""}};
  HttpReply refused = admin->PostMultipart("/api/v1/files/upload", seven_mib);
  EXPECT_EQ(refused.status, 503) << refused.body.substr(0, 200);
  EXPECT_EQ(refused.Json(), kUnavailable);
  EXPECT_EQ(refused.Header("Connection"), "close");

  EXPECT_EQ(anonymous_->Get("/health").status, 200);
  EXPECT_EQ(admin->Get("/api/v1/files/user").status, 200);
  HttpReply small = admin->Post("/api/v1/customers", json{{"name", "Walk-in"}});
  EXPECT_EQ(small.status, 200) << small.body;

  for (auto& conn : stalled) EXPECT_TRUE(conn->WaitClosed(15s));
  HttpReply after = admin->PostMultipart("/api/v1/files/upload", seven_mib);
  if (std::getenv("KORVEL_TEST_S3_ENDPOINT") != nullptr) {
    EXPECT_EQ(after.status, 201) << after.body.substr(0, 200);
  } else {
    EXPECT_NE(after.status, 503) << after.body.substr(0, 200);
  }

  EXPECT_TRUE(server_->WaitForStdout(
      "HttpServer::BodyMemory -> request bodies in flight would exceed 30 MiB, answering 503", 5s))
      << server_->Stdout().substr(0, 2000);
  HttpReply metrics = anonymous_->Get("/metrics");
  EXPECT_EQ(
      Sample(
          metrics.body,
          R"(korvel_http_requests_total{method="POST",route="/api/v1/files/upload",status="503"})"),
      1);
}

}  // namespace
}  // namespace korvel::testing
