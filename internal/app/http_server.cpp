#include "internal/app/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "internal/logger/logger.h"

namespace korvel::app {

namespace {

// Requests are dispatched by the service's own router, not by the library's regex routes.
// The library reads the body only for requests that reach its routing stage; with no route
// registered every request then ends as "not found" in the library, and its error handler,
// which receives the request with the body already read, hands it to the engine. Errors the
// library raises itself (413 for a body over the transport limit, 400 for a malformed request)
// arrive there too, with another status.
constexpr int kLibraryNotFound = 404;

// The library consumes multipart/form-data bodies into parts of its own and leaves the body
// empty, while the service reads forms from the raw body. The parts are written back into an
// equivalent body under a fresh boundary that occurs in none of them.
void RestoreMultipartBody(const httplib::Request& in, http::Request& req) {
  std::string boundary;
  auto occurs = [&](const std::string& candidate) {
    for (const auto& [name, part] : in.files) {
      if (part.content.find(candidate) != std::string::npos) return true;
    }
    return false;
  };
  for (int attempt = 0; boundary.empty() || occurs(boundary); ++attempt) {
    boundary = "korvel-" + std::to_string(attempt) + "-" +
               std::to_string(reinterpret_cast<uintptr_t>(&in)) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    return out + "\"";
  };
  std::string body;
  for (const auto& [name, part] : in.files) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(part.name);
    if (!part.filename.empty()) body += "; filename=" + quoted(part.filename);
    body += "\r\n";
    if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
    body += "\r\n" + part.content + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  req.body = std::move(body);
  req.headers.erase("Content-Type");
  req.headers.emplace("Content-Type", "multipart/form-data; boundary=" + boundary);
}

std::string RawQuery(const std::string& target) {
  auto pos = target.find('?');
  return pos == std::string::npos ? std::string() : target.substr(pos + 1);
}

std::pair<std::string, int> PeerOf(const sockaddr_storage& addr) {
  char host[INET6_ADDRSTRLEN] = {0};
  int port = 0;
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    port = ntohs(in6->sin6_port);
  }
  return {host, port};
}

int LocalPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return PeerOf(addr).second;
}

}  // namespace

HttpServer::HttpServer(const http::Engine& engine, ServerOptions options)
    : engine_(engine), options_(options), server_(std::make_unique<httplib::Server>()) {
  auto& svr = *server_;
  svr.set_tcp_nodelay(true);
  svr.set_read_timeout(options_.read_timeout);
  svr.set_write_timeout(options_.write_timeout);
  svr.set_keep_alive_timeout(options_.idle_timeout.count());
  svr.set_keep_alive_max_count(options_.keep_alive_max_requests);
  // The largest body a route accepts; the router refuses bodies above a route's own limit.
  svr.set_payload_max_length(engine_.MaxBodyLimit());
  size_t threads = options_.worker_threads;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  svr.set_socket_options([this](socket_t sock) {
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which a second process
    // binds the same port and silently shares its connections instead of failing to start.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_fd_ = sock;
  });
  svr.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& req, httplib::Response& res) {
        HandleRequest(&req, &res);
        return httplib::Server::HandlerResponse::Handled;
      }));
}

HttpServer::~HttpServer() = default;

Status HttpServer::Bind(const std::string& port) {
  int number = 0;
  try {
    size_t used = 0;
    number = std::stoi(port, &used);
    if (used != port.size() || number < 0 || number > 65535) throw std::invalid_argument(port);
  } catch (const std::exception&) {
    return Fail("listen tcp: address :" + port + ": invalid port");
  }
  if (!server_->bind_to_port("0.0.0.0", number)) {
    return Fail("listen tcp :" + port + ": bind: address already in use");
  }
  // The library listens with its compiled-in backlog of 5; raise it on the bound socket.
  if (listen_fd_ >= 0) ::listen(listen_fd_, options_.listen_backlog);
  bound_port_ = listen_fd_ >= 0 ? LocalPort(listen_fd_) : number;
  return {};
}

Status HttpServer::Serve() {
  serving_ = true;
  // A stop signal may come before serving begins (it waits in the queue while the process
  // starts); serving then does not begin at all.
  bool ok = shutting_down_ || server_->listen_after_bind();
  serving_ = false;
  if (!ok && !shutting_down_) return Fail("http: serving stopped unexpectedly");
  return {};
}

Status HttpServer::Shutdown(std::chrono::steady_clock::time_point deadline) {
  shutting_down_ = true;
  // The library's stop() has no effect until its accept loop runs, so it is called once that
  // loop is seen running, however late.
  bool stopped = false;
  while (serving_) {
    if (!stopped && server_->is_running()) {
      server_->stop();
      stopped = true;
    }
    CloseIdleConnections();
    if (std::chrono::steady_clock::now() >= deadline) return Fail("context deadline exceeded");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Keep-alive connections wait for their next request for up to the idle time-out, and the
// library does not wake them when it stops. At shutdown every accepted connection without a
// request in progress is shut down for reading, so only running requests hold up the exit.
// Only the read side: a request that has just finished may still be writing its reply (it is
// no longer marked active by then), and that reply must reach the client.
void HttpServer::CloseIdleConnections() {
  if (bound_port_ <= 0) return;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  std::lock_guard lock(active_mu_);
  while (dirent* entry = readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == listen_fd_ || fd == dirfd(dir)) continue;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    if (LocalPort(fd) != bound_port_) continue;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (active_.contains(PeerOf(peer))) continue;
    ::shutdown(fd, SHUT_RD);
  }
  closedir(dir);
}

void HttpServer::HandleRequest(const void* raw_request, void* raw_response) {
  const auto& in = *static_cast<const httplib::Request*>(raw_request);
  auto& out = *static_cast<httplib::Response*>(raw_response);
  http::Request req;
  http::Response res;
  req.method = in.method;
  req.path = in.path;
  req.raw_query = RawQuery(in.target);
  req.remote_addr = in.remote_addr;
  for (const auto& [name, value] : in.headers) req.headers.emplace(name, value);

  if (out.status != kLibraryNotFound) {
    // Refused by the library before routing: the global middleware still runs (correlation
    // id, request log line); only the oversized body gets an envelope.
    const int refused = out.status;
    engine_.ServeRefused(req, res, [refused](http::Request& r, http::Response& w) {
      if (refused == 413) {
        http::WriteBodyTooLarge(r, w);
      } else {
        w.SetHeader("Content-Type", "text/plain");
        w.Write(refused, http::StatusText(refused));
      }
    });
  } else {
    auto peer = std::make_pair(in.remote_addr, in.remote_port);
    {
      std::lock_guard lock(active_mu_);
      active_.insert(peer);
    }
    req.body = in.body;
    if (in.is_multipart_form_data() && in.body.empty()) RestoreMultipartBody(in, req);
    for (const auto& [name, value] : in.params) req.query.emplace(name, value);
    for (const auto& [name, part] : in.files) {
      if (part.filename.empty() && part.content_type.empty()) {
        req.form_values.emplace(name, part.content);
      } else {
        req.files.emplace(
            name, http::FormFile{part.name, part.filename, part.content_type, part.content});
      }
    }
    try {
      engine_.ServeHTTP(req, res);
    } catch (const std::exception& e) {
      logger::NonContext().Errorf(e.what(), "HttpServer -> request failed");
      res = http::Response{};
      res.SetHeader("Content-Type", "text/plain");
      res.Write(500, "Internal Server Error");
    }
    std::lock_guard lock(active_mu_);
    active_.erase(active_.find(peer));
  }

  out.status = res.status;
  out.headers.clear();
  for (const auto& [name, value] : res.headers) {
    if (util::EqualsIgnoreCase(name, "Content-Type")) continue;
    out.headers.emplace(name, value);
  }
  auto type = res.headers.find("Content-Type");
  out.set_content(std::move(res.body),
                  type == res.headers.end() ? "text/plain" : type->second.c_str());
}

}  // namespace korvel::app
