#include "internal/app/http_server.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "internal/app/connection.h"
#include "internal/app/server_state.h"

namespace korvel::app {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The listening side: binds, accepts onto the I/O threads in turn, runs them and the workers,
// and stops them all.
class HttpServer::Impl {
 public:
  Impl(const http::Engine& engine, ServerOptions options)
      : shared_(engine, options),
        contexts_(MakeContexts(options.io_threads)),
        acceptor_(*contexts_.front()),
        accept_retry_(*contexts_.front()) {
    for (auto& context : contexts_) guards_.push_back(net::make_work_guard(*context));
  }

  Status Bind(const std::string& port);
  Status Serve();
  Status Shutdown(std::chrono::steady_clock::time_point deadline);
  int BoundPort() const { return bound_port_; }
  bool Running() {
    std::lock_guard lock(state_mu_);
    return serving_ && !served_;
  }

 private:
  void Accept();
  void StopConnections();

  // One single-threaded context per I/O thread, connections spread over them in turn: a
  // connection's steps then never move between threads, and the threads do not wake each
  // other as they would when sharing one queue.
  static std::vector<std::unique_ptr<net::io_context>> MakeContexts(size_t threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (size_t i = 0; i < threads; ++i) contexts.push_back(std::make_unique<net::io_context>(1));
    return contexts;
  }

  static void RunLoop(net::io_context& context) { context.run(); }

  ServerState shared_;
  std::vector<std::unique_ptr<net::io_context>> contexts_;
  size_t next_context_ = 0;
  tcp::acceptor acceptor_;
  net::steady_timer accept_retry_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  int bound_port_ = 0;

  std::mutex state_mu_;
  std::condition_variable state_cv_;
  bool serving_ = false;
  bool served_ = false;
};

Status HttpServer::Impl::Bind(const std::string& port) {
  int number = 0;
  try {
    size_t used = 0;
    number = std::stoi(port, &used);
    if (used != port.size() || number < 0 || number > 65535) throw std::invalid_argument(port);
  } catch (const std::exception&) {
    return Fail("listen tcp: address :" + port + ": invalid port");
  }
  beast::error_code ec;
  tcp::endpoint endpoint(net::ip::address_v4::any(), static_cast<unsigned short>(number));
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) return Fail("listen tcp :" + port + ": socket: " + ec.message());
  // SO_REUSEADDR only: with SO_REUSEPORT a second process would bind the same port and
  // silently share its connections instead of failing to start.
  acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  acceptor_.bind(endpoint, ec);
  if (ec == net::error::address_in_use) {
    return Fail("listen tcp :" + port + ": bind: address already in use");
  }
  if (ec) return Fail("listen tcp :" + port + ": bind: " + ec.message());
  acceptor_.listen(shared_.options().listen_backlog, ec);
  if (ec) return Fail("listen tcp :" + port + ": listen: " + ec.message());
  bound_port_ = acceptor_.local_endpoint(ec).port();
  return {};
}

void HttpServer::Impl::Accept() {
  net::io_context& context = *contexts_[next_context_++ % contexts_.size()];
  acceptor_.async_accept(context.get_executor(), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors or memory: wait a little instead of spinning on the error.
      accept_retry_.expires_after(std::chrono::milliseconds(50));
      accept_retry_.async_wait([this](beast::error_code wait_ec) {
        if (!wait_ec && acceptor_.is_open()) Accept();
      });
      return;
    }
    beast::error_code opt_ec;
    socket.set_option(tcp::no_delay(true), opt_ec);
    std::make_shared<Connection>(std::move(socket), shared_)->Start();
    Accept();
  });
}

Status HttpServer::Impl::Serve() {
  {
    std::lock_guard lock(state_mu_);
    // A stop signal may come before serving begins; serving then does not begin at all.
    if (shared_.stopping()) return {};
    serving_ = true;
  }
  shared_.workers().Start(std::max<size_t>(1, shared_.options().handler_workers));
  Accept();
  std::vector<std::thread> threads;
  for (size_t i = 1; i < contexts_.size(); ++i) {
    threads.emplace_back([context = contexts_[i].get()] { RunLoop(*context); });
  }
  RunLoop(*contexts_.front());
  for (auto& t : threads) t.join();
  shared_.workers().Stop();
  {
    std::lock_guard lock(state_mu_);
    served_ = true;
  }
  state_cv_.notify_all();
  return {};
}

// Runs on the I/O threads: no new connection, and every connection is told to stop.
void HttpServer::Impl::StopConnections() {
  beast::error_code ec;
  acceptor_.close(ec);
  accept_retry_.cancel();
  // Released after the set's lock: the last reference ends a connection, which unregisters
  // itself.
  for (auto& connection : shared_.Open()) {
    net::post(connection->Executor(), [connection] { connection->Stop(); });
  }
}

Status HttpServer::Impl::Shutdown(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(state_mu_);
    shared_.BeginStopping();
    if (!serving_) return {};
  }
  net::post(*contexts_.front(), [this] { StopConnections(); });
  while (shared_.AnyOpen()) {
    if (std::chrono::steady_clock::now() >= deadline) return Fail("context deadline exceeded");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& guard : guards_) guard.reset();
  std::unique_lock lock(state_mu_);
  if (!state_cv_.wait_until(lock, deadline, [this] { return served_; })) {
    return Fail("context deadline exceeded");
  }
  return {};
}

HttpServer::HttpServer(const http::Engine& engine, ServerOptions options)
    : impl_(std::make_unique<Impl>(engine, options)) {}

HttpServer::~HttpServer() {
  // After a shutdown that ran out of time the I/O and worker threads still run and use the
  // server; the process is about to exit, so the server is left to them.
  if (impl_ && impl_->Running()) {
    static auto* abandoned = new std::vector<std::unique_ptr<Impl>>();
    abandoned->push_back(std::move(impl_));
  }
}

Status HttpServer::Bind(const std::string& port) { return impl_->Bind(port); }
Status HttpServer::Serve() { return impl_->Serve(); }
Status HttpServer::Shutdown(std::chrono::steady_clock::time_point deadline) {
  return impl_->Shutdown(deadline);
}
int HttpServer::BoundPort() const { return impl_->BoundPort(); }

ServerOptions ServerOptionsFrom(const config::Config& cfg) {
  ServerOptions options;
  const auto& s = cfg.server;
  if (s.io_threads > 0) options.io_threads = static_cast<size_t>(s.io_threads);
  if (s.handler_workers > 0) {
    options.handler_workers = static_cast<size_t>(s.handler_workers);
  } else if (cfg.database.max_open_connections > 0) {
    options.handler_workers = 2 * static_cast<size_t>(cfg.database.max_open_connections);
  }
  if (s.header_timeout_seconds > 0)
    options.header_timeout = std::chrono::seconds(s.header_timeout_seconds);
  if (s.idle_timeout_seconds > 0)
    options.idle_timeout = std::chrono::seconds(s.idle_timeout_seconds);
  if (s.body_timeout_seconds > 0)
    options.body_timeout = std::chrono::seconds(s.body_timeout_seconds);
  if (s.write_timeout_seconds > 0)
    options.write_timeout = std::chrono::seconds(s.write_timeout_seconds);
  if (s.max_header_bytes > 0) options.max_header_bytes = static_cast<size_t>(s.max_header_bytes);
  if (s.max_header_count > 0) options.max_header_count = static_cast<size_t>(s.max_header_count);
  if (s.max_body_memory_megabytes > 0) {
    options.max_body_memory = static_cast<size_t>(s.max_body_memory_megabytes) << 20;
  }
  return options;
}

}  // namespace korvel::app
