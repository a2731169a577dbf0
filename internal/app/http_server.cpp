#include "internal/app/http_server.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/http/reply.h"
#include "internal/http/request_parts.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::app {

namespace beast = boost::beast;
namespace wire = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using WireRequest = wire::request<wire::string_body>;
using WireResponse = wire::response<wire::string_body>;

// What an idle keep-alive connection reads when its next request begins; the rest of the
// header is read by the parser.
constexpr size_t kFirstReadBytes = 1024;
// Buffers that grew for a large request are given back once it is answered.
constexpr size_t kKeptBufferBytes = 8 * 1024;
// After a reply that closes the connection, unread input is drained for up to this long
// before the socket is closed, so that closing with unread bytes (which resets the
// connection) does not destroy the reply on its way to the client.
constexpr auto kLingerTime = std::chrono::seconds(10);
// When the server stops, a connection waiting for its next request stays open this long for a
// request that may already be on its way: a balancer reuses a kept-alive connection without
// warning, and closing it under a request it has just sent loses that request.
constexpr auto kStopGrace = std::chrono::seconds(1);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// A body at most this large that has arrived whole with its header is read at once, before the
// route's guards run: holding it costs no more than the read buffer, and it saves a second
// pass through a worker.
constexpr uint64_t kBodyAtHandBytes = 64 * 1024;

// A fixed set of threads taking jobs from one queue. A job submitted while threads are idle
// goes straight to the one that became idle last (its stack and caches are still warm, and
// the others stay asleep); a thread that finds jobs queued when it finishes one takes the
// next without sleeping. Each idle thread sleeps on a lock and condition of its own: the job
// is handed over there, after the pool's lock is released, so neither the thread woken nor
// the threads submitting wait for the pool's lock because of the hand-off.
class WorkerPool {
 public:
  void Start(size_t threads) {
    for (size_t i = 0; i < threads; ++i) slots_.push_back(std::make_unique<Slot>());
    for (auto& slot : slots_) threads_.emplace_back([this, slot = slot.get()] { Run(*slot); });
  }
  void Submit(std::move_only_function<void()> job) {
    Slot* worker = nullptr;
    {
      std::lock_guard lock(mu_);
      if (idle_.empty()) {
        jobs_.push_back(std::move(job));
        return;
      }
      worker = idle_.back();
      idle_.pop_back();
    }
    worker->Hand(std::move(job));  // the slot lives as long as the pool
  }
  // Runs the queued jobs, then ends the threads.
  void Stop() {
    std::vector<Slot*> idle;
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      idle.swap(idle_);
    }
    for (Slot* worker : idle) worker->Hand(nullptr);  // an empty job: look again, then end
    for (auto& t : threads_) t.join();
    threads_.clear();
    slots_.clear();
  }

 private:
  // A thread's place in the pool. Taken off the idle list (under the pool's lock) by the one
  // thread that then hands it a job, so `job` has one writer and one reader at a time.
  struct Slot {
    std::mutex mu;
    std::condition_variable ready;
    bool handed = false;
    std::move_only_function<void()> job;

    void Hand(std::move_only_function<void()> next) {
      {
        std::lock_guard lock(mu);
        job = std::move(next);
        handed = true;
      }
      ready.notify_one();
    }
    std::move_only_function<void()> Await() {
      std::unique_lock lock(mu);
      ready.wait(lock, [this] { return handed; });
      handed = false;
      return std::move(job);
    }
  };

  void Run(Slot& self) {
    while (true) {
      std::move_only_function<void()> job;
      {
        std::lock_guard lock(mu_);
        if (!jobs_.empty()) {
          job = std::move(jobs_.front());
          jobs_.pop_front();
        } else if (stopping_) {
          return;
        } else {
          idle_.push_back(&self);
        }
      }
      if (!job) job = self.Await();
      if (job) job();
    }
  }

  std::mutex mu_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::vector<Slot*> idle_;  // the most recently idle last
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

std::string ReasonOf(int status) {
  std::string text = http::StatusText(status);
  if (text.empty()) text = std::string(wire::obsolete_reason(static_cast<wire::status>(status)));
  return text;
}

// The service's request from a parsed header: decoded path and query, the header fields.
http::Request FromHeader(const wire::request_header<>& in, const std::string& remote_addr) {
  http::Request req;
  req.method = std::string(in.method_string());
  std::string_view target = in.target();
  size_t question = target.find('?');
  req.path = http::PercentDecode(target.substr(0, question), false);
  if (question != std::string_view::npos) req.raw_query = std::string(target.substr(question + 1));
  req.remote_addr = remote_addr;
  for (const auto& field : in) {
    req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  req.query = http::ParseQuery(req.raw_query);
  return req;
}

http::Request ToRequest(WireRequest&& in, const std::string& remote_addr) {
  http::Request req = FromHeader(in, remote_addr);
  // Multipart forms stay in the raw body: the upload route parses them in place.
  req.body = std::move(in.body());
  return req;
}

// The request as far as it was read, for a refusal: what the header gave, if it was read.
http::Request PartialRequest(const wire::request_parser<wire::string_body>* parser,
                             const std::string& remote_addr) {
  if (!parser || !parser->is_header_done()) {
    http::Request req;
    req.remote_addr = remote_addr;
    return req;
  }
  return FromHeader(parser->get(), remote_addr);
}

// Bytes taken from the bound on request bodies in flight, given back when this ends.
class BodyReservation {
 public:
  BodyReservation() = default;
  BodyReservation(std::atomic<size_t>& used, size_t bytes) : used_(&used), bytes_(bytes) {}
  BodyReservation(BodyReservation&& other) noexcept
      : used_(std::exchange(other.used_, nullptr)), bytes_(other.bytes_) {}
  BodyReservation& operator=(BodyReservation&& other) noexcept {
    if (this != &other) {
      GiveBack();
      used_ = std::exchange(other.used_, nullptr);
      bytes_ = other.bytes_;
    }
    return *this;
  }
  ~BodyReservation() { GiveBack(); }
  explicit operator bool() const { return used_ != nullptr; }

 private:
  void GiveBack() {
    if (used_) used_->fetch_sub(bytes_, std::memory_order_relaxed);
    used_ = nullptr;
  }
  std::atomic<size_t>* used_ = nullptr;
  size_t bytes_ = 0;
};

// The one bound on the memory of request bodies in flight, shared by every connection: a body
// takes its size (a chunked one the route's limit, all it may grow to) before it is read and
// gives it back when its request has been handled.
class BodyBudget {
 public:
  explicit BodyBudget(size_t limit) : limit_(limit) {}
  // The bytes, or an empty reservation when they do not fit under the bound.
  BodyReservation Take(size_t bytes) {
    size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (bytes > limit_ || used > limit_ - bytes) return {};
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return BodyReservation(used_, bytes);
  }
  size_t Limit() const { return limit_; }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

WireResponse ToWire(http::Response&& res, unsigned version) {
  WireResponse out;
  out.version(version);
  out.result(static_cast<unsigned>(res.status));
  std::string_view content_type = "text/plain";
  for (const auto& [name, value] : res.headers) {
    if (util::EqualsIgnoreCase(name, "Content-Type")) {
      content_type = value;
      continue;
    }
    out.insert(name, value);
  }
  out.set(wire::field::content_type, content_type);
  out.body() = std::move(res.body);
  out.prepare_payload();
  return out;
}

void Serve(const http::Engine& engine, http::Request& req, http::Response& res) {
  try {
    engine.ServeHTTP(req, res);
  } catch (const std::exception& e) {
    logger::NonContext().Errorf(e.what(), "HttpServer -> request failed");
    res = http::Response{};
    res.SetHeader("Content-Type", "text/plain");
    res.Write(500, "Internal Server Error");
  }
}

}  // namespace

class Session;

// The session whose reply the current thread is handing to the log (see Session::Reply).
thread_local const Session* t_replying = nullptr;

class HttpServer::Impl {
 public:
  Impl(const http::Engine& engine, ServerOptions options)
      : engine_(engine),
        options_(options),
        contexts_(MakeContexts(options.io_threads)),
        acceptor_(*contexts_.front()),
        accept_retry_(*contexts_.front()),
        bodies_(options.max_body_memory) {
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

  const http::Engine& engine() const { return engine_; }
  const ServerOptions& options() const { return options_; }
  // Sequentially consistent: a reply sent off the I/O thread checks it after marking the reply
  // sent, and Session::Stop checks that mark after it is set (neither may miss the other).
  bool stopping() const { return stopping_.load(); }
  WorkerPool& workers() { return workers_; }
  BodyBudget& bodies() { return bodies_; }

  void Register(Session* session) {
    std::lock_guard lock(sessions_mu_);
    sessions_.insert(session);
  }
  void Unregister(Session* session) {
    std::lock_guard lock(sessions_mu_);
    sessions_.erase(session);
  }

 private:
  void Accept();
  void StopSessions();
  bool SessionsLeft() {
    std::lock_guard lock(sessions_mu_);
    return !sessions_.empty();
  }

  const http::Engine& engine_;
  ServerOptions options_;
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

  std::vector<std::unique_ptr<net::io_context>> contexts_;
  size_t next_context_ = 0;
  tcp::acceptor acceptor_;
  net::steady_timer accept_retry_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  WorkerPool workers_;
  BodyBudget bodies_;
  int bound_port_ = 0;

  std::mutex sessions_mu_;
  std::unordered_set<Session*> sessions_;
  std::atomic<bool> stopping_{false};

  std::mutex state_mu_;
  std::condition_variable state_cv_;
  bool serving_ = false;
  bool served_ = false;
};

// One connection: reads a request, hands it to a worker, writes the reply, and reads the
// next one (requests that arrived meanwhile wait in the buffer, so pipelined requests are
// answered in order). Its steps run on the one I/O thread of its context, except the writing
// of a reply: the thread that ran the request sends it, once it has written the request's log
// lines, straight away when the socket takes it all, and leaves the rest to the I/O thread
// otherwise. Meanwhile the I/O thread already waits for the next
// request; whichever of the two (reply sent, next bytes read) comes last carries the
// connection on, so a keep-alive request costs no hand-back to the I/O thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::Impl& server)
      : stream_(std::move(socket)),
        server_(server),
        buffer_(server.options().max_header_bytes + 64 * 1024),
        idle_watch_(stream_.get_executor()) {
    beast::error_code ec;
    auto peer = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_addr_ = peer.address().to_string();
    server_.Register(this);
  }
  ~Session() { server_.Unregister(this); }

  beast::tcp_stream::executor_type Executor() { return stream_.get_executor(); }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // The server stops: a connection waiting for its next request is closed once it has stayed
  // quiet for kStopGrace (a request arriving meanwhile is answered, and its reply closes the
  // connection); others close after their reply.
  void Stop() {
    if (state_ != State::kIdle && !AnsweredAndWaiting()) return;
    if (stop_watch_) return;
    stop_watch_.emplace(stream_.get_executor());
    stop_watch_->expires_after(kStopGrace);
    stop_watch_->async_wait([weak = weak_from_this()](beast::error_code ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      if (self->state_ != State::kIdle && !self->AnsweredAndWaiting()) return;
      beast::error_code available_ec;
      if (self->stream_.socket().available(available_ec) > 0 && !available_ec) return;
      self->stream_.socket().close(available_ec);
    });
  }

 private:
  enum class State { kIdle, kReading, kHandling, kWriting, kDraining };
  // The two events that end the handling of a request on a kept-alive connection.
  static constexpr int kReplySent = 1;
  static constexpr int kNextRead = 2;
  static constexpr int kBothDone = kReplySent | kNextRead;

  // The reply has left and the next request is awaited: the connection is as good as idle,
  // and no other thread touches it any more.
  bool AnsweredAndWaiting() const { return reading_ahead_ && (done_.load() & kReplySent) != 0; }

  void WaitForRequest() {
    if (buffer_.size() > 0) {
      ReadHeader();
      return;
    }
    if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
    state_ = State::kIdle;
    if (server_.stopping()) {
      Stop();
      if (!stream_.socket().is_open()) return;
    }
    stream_.expires_after(server_.options().idle_timeout);
    stream_.async_read_some(
        buffer_.prepare(kFirstReadBytes),
        [self = shared_from_this()](beast::error_code ec, size_t n) { self->OnFirstBytes(ec, n); });
  }

  void OnFirstBytes(beast::error_code ec, size_t n) {
    if (ec) return Close();
    buffer_.commit(n);
    ReadHeader();
  }

  void ReadHeader() {
    state_ = State::kReading;
    const auto& options = server_.options();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(options.max_header_bytes));
    parser_->body_limit(server_.engine().MaxBodyLimit());
    stream_.expires_after(options.header_timeout);
    wire::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == wire::error::header_limit) return Refuse(431);
    if (ec == wire::error::body_limit) return Refuse(413);
    if (IsConnectionEnd(ec)) return Close();
    if (ec) return Refuse(400);
    const auto& header = parser_->get();
    if (header.version() != 10 && header.version() != 11) return Refuse(505);
    size_t fields = std::distance(header.begin(), header.end());
    if (fields > server_.options().max_header_count) return Refuse(431);

    // The body may be as large as the matched route accepts.
    std::string_view target = header.target();
    match_ = server_.engine().Find(header.method_string(),
                                   http::PercentDecode(target.substr(0, target.find('?')), false));
    const http::Route* route = match_.route;
    uint64_t limit = route ? route->body_limit : server_.engine().MaxBodyLimit();
    on_io_thread_ = route && route->non_blocking;
    auto length = parser_->content_length();
    if (length && *length > limit) return Refuse(413);
    parser_->body_limit(limit);
    if (parser_->is_done()) return Handle();

    // A body is read only for a request that may have it: where the route has guards (or no
    // route takes the request) and the body has not come with the header, the header alone
    // is routed first. Every body takes its bytes from the process-wide bound before it is
    // read; a chunked one all that the route accepts.
    const size_t needed = static_cast<size_t>(length ? *length : limit);
    const bool checked_first = route == nullptr || !route->middleware.empty();
    if (checked_first && !BodyAtHand(length)) return Admit(needed);
    reservation_ = server_.bodies().Take(needed);
    if (!reservation_) return Admit(needed);  // refused there, after the guards
    ContinueToBody();
  }

  // Whether a small body has arrived whole: in the buffer, or waiting in the socket.
  bool BodyAtHand(boost::optional<uint64_t> length) {
    if (!length || *length > kBodyAtHandBytes) return false;
    if (buffer_.size() >= *length) return true;
    beast::error_code ec;
    size_t waiting = stream_.socket().available(ec);
    return !ec && buffer_.size() + waiting >= *length;
  }

  // On a worker, with the header alone: the global middleware and the route's chain (its
  // guards), then the body's bytes from the bound. A refusal (401, 403, 404, 503, ...) is
  // answered at once with the connection closed after it, the body never read; an admitted
  // request comes back to this connection's I/O thread to have its body read.
  void Admit(size_t needed) {
    state_ = State::kHandling;
    stream_.expires_never();
    keep_alive_ = false;  // unless admitted: a refused body is left unread
    reply_failed_ = false;
    done_.store(kNextRead);
    http::Request req = FromHeader(parser_->get(), remote_addr_);
    req.found = match_;
    unsigned version = parser_->get().version();
    server_.workers().Submit([self = shared_from_this(), req = std::move(req), needed,
                              version]() mutable {
      logger::AwaitedLines awaited;  // a reply waits for the request's lines
      BodyReservation taken;
      req.admit_body = [&self, &taken, needed](http::Request& r, http::Response& w) {
        taken = self->server_.bodies().Take(needed);
        if (taken) return true;
        appcontext::NewContextLogger(r.context, "HttpServer::BodyMemory")
            .Error("HttpServer::BodyMemory -> request bodies in flight would exceed " +
                   std::to_string(self->server_.bodies().Limit() >> 20) + " MiB, answering 503");
        util::WriteServiceUnavailable(w, r, "HttpServer::BodyMemory");
        return false;
      };
      http::Response res;
      Serve(self->server_.engine(), req, res);
      if (res.deferred) {
        net::dispatch(self->Executor(),
                      [self, context = std::move(req.context), taken = std::move(taken)]() mutable {
                        self->admitted_ = std::move(context);
                        self->reservation_ = std::move(taken);
                        self->ContinueToBody();
                      });
        return;
      }
      self->Reply(ToWire(std::move(res), version));
    });
  }

  // The body of an admitted request: after "100 Continue" when the client waits for it.
  void ContinueToBody() {
    state_ = State::kReading;
    const auto& header = parser_->get();
    auto expect = header.find(wire::field::expect);
    if (expect != header.end() && util::EqualsIgnoreCase(expect->value(), "100-continue") &&
        header.version() == 11) {
      stream_.expires_after(server_.options().write_timeout);
      net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                       [self = shared_from_this()](beast::error_code ec, size_t) {
                         if (ec) return self->Close();
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    stream_.expires_after(server_.options().body_timeout);
    wire::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec == wire::error::body_limit) return self->Refuse(413);
                       if (IsConnectionEnd(ec)) return self->Close();
                       if (ec) return self->Refuse(400);
                       self->Handle();
                     });
  }

  static bool IsConnectionEnd(const beast::error_code& ec) {
    return ec == wire::error::end_of_stream || ec == beast::error::timeout ||
           ec == net::error::operation_aborted || ec == net::error::eof ||
           ec == net::error::connection_reset || ec == net::error::broken_pipe ||
           ec == wire::error::partial_message;
  }

  // Runs the engine on a worker, or here when the route never blocks.
  void Handle() {
    state_ = State::kHandling;
    stream_.expires_never();
    WireRequest request = parser_->release();
    parser_.reset();
    keep_alive_ = request.keep_alive();
    reply_failed_ = false;
    read_ahead_ec_ = {};
    if (keep_alive_ && buffer_.size() == 0) {
      done_.store(0);
      ReadAhead();
    } else {
      done_.store(kNextRead);  // pipelined bytes are in the buffer, or nothing more is read
    }
    unsigned version = request.version();
    // The body's reservation lasts until the request has been handled.
    auto run = [self = shared_from_this(), request = std::move(request), version,
                match = std::move(match_), admitted = std::exchange(admitted_, std::nullopt),
                reservation = std::move(reservation_)]() mutable {
      logger::AwaitedLines awaited;  // the reply waits for the request's lines
      http::Request req = ToRequest(std::move(request), self->remote_addr_);
      req.found = std::move(match);
      req.admitted = std::move(admitted);
      http::Response res;
      Serve(self->server_.engine(), req, res);
      self->Reply(ToWire(std::move(res), version));
    };
    if (on_io_thread_) {
      run();
    } else {
      server_.workers().Submit(std::move(run));
    }
  }

  // A request the transport does not pass to routing still goes through the global
  // middleware (correlation id, request log); the connection is closed after the reply.
  void Refuse(int status) {
    state_ = State::kHandling;
    stream_.expires_never();
    keep_alive_ = false;
    reply_failed_ = false;
    done_.store(kNextRead);
    http::Request req = PartialRequest(parser_ ? &*parser_ : nullptr, remote_addr_);
    parser_.reset();
    reservation_ = {};
    admitted_.reset();
    server_.workers().Submit([self = shared_from_this(), req = std::move(req), status]() mutable {
      logger::AwaitedLines awaited;  // the reply waits for the request's lines
      http::Response res;
      self->server_.engine().ServeRefused(req, res, [status](http::Request& r, http::Response& w) {
        if (status == 413) {
          http::WriteBodyTooLarge(r, w);
        } else {
          w.SetHeader("Content-Type", "text/plain");
          w.Write(status, ReasonOf(status));
        }
      });
      self->Reply(ToWire(std::move(res), 11));
    });
  }

  // The reply leaves once the log lines of its request are written (by this thread, at once),
  // so a client that has its answer finds the request in the log.
  // Until the reply is sent the worker's side (reply_, serializer_, keep_alive_) belongs to
  // the thread holding the reply; the I/O thread takes it back through done_ or a dispatch.
  void Reply(WireResponse response) {
    if (server_.stopping()) keep_alive_ = false;
    response.keep_alive(keep_alive_);
    reply_.emplace(std::move(response));
    serializer_.emplace(*reply_);
    t_replying = this;
    logger::AfterWritten(logger::LastQueuedByThisThread(),
                         [self = shared_from_this()] { self->Send(); });
    t_replying = nullptr;
  }

  // On the thread that learnt the reply may go (the one that ran the request). A reply of a
  // request run on an I/O thread is sent from that thread only while it replies (t_replying);
  // otherwise it goes back to that thread.
  void Send() {
    bool may_send_here = !on_io_thread_ || t_replying == this;
    if (keep_alive_ && may_send_here && SendWithoutWaiting()) {
      serializer_.reset();
      reply_.reset();
      reply_sent_at_ = std::chrono::steady_clock::now();
      ReplySent();
      return;
    }
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WriteRest(); });
  }

  // Sends what the socket takes now without blocking; true when the whole reply went. A
  // failure is left for the I/O thread's write to meet and report.
  bool SendWithoutWaiting() {
    const int fd = stream_.socket().native_handle();
    constexpr size_t kMaxPieces = 16;
    while (!serializer_->is_done()) {
      bool all_taken = true;
      beast::error_code ec;
      serializer_->next(ec, [&](beast::error_code&, const auto& buffers) {
        iovec pieces[kMaxPieces];
        size_t count = 0;
        size_t offered = 0;
        for (auto piece : beast::buffers_range_ref(buffers)) {
          if (count == kMaxPieces) break;
          pieces[count++] = iovec{const_cast<void*>(piece.data()), piece.size()};
          offered += piece.size();
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        ssize_t sent = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent <= 0) {
          all_taken = false;
          return;
        }
        serializer_->consume(static_cast<size_t>(sent));
        all_taken = static_cast<size_t>(sent) == offered;
      });
      if (ec || !all_taken) return false;
    }
    return true;
  }

  // On the I/O thread: what the socket did not take at once, with the write timeout.
  void WriteRest() {
    state_ = State::kWriting;
    if (serializer_->is_done()) return OnReplyWritten({});
    stream_.expires_after(server_.options().write_timeout);
    wire::async_write(
        stream_, *serializer_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnReplyWritten(ec); });
  }

  void OnReplyWritten(beast::error_code ec) {
    serializer_.reset();
    reply_.reset();
    reply_sent_at_ = std::chrono::steady_clock::now();
    reply_failed_ = static_cast<bool>(ec);
    if ((reply_failed_ || !keep_alive_) && reading_ahead_) {
      beast::error_code cancel_ec;
      stream_.socket().cancel(cancel_ec);  // the connection ends: stop awaiting a request
    }
    ReplySent();
  }

  // Any thread; after this the reply's thread no longer touches the session.
  void ReplySent() {
    Arrive(kReplySent);
    // A stop that began meanwhile saw the reply still out (and left the connection alone).
    if (server_.stopping()) {
      net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Stop(); });
    }
  }

  // On the I/O thread: the next request is awaited while the current one is handled, without
  // the stream's timers (the watch below keeps the idle timeout); an error read here only
  // ends the connection once the reply is out.
  void ReadAhead() {
    if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
    reading_ahead_ = true;
    stream_.socket().async_read_some(buffer_.prepare(kFirstReadBytes),
                                     [self = shared_from_this()](beast::error_code ec, size_t n) {
                                       self->reading_ahead_ = false;
                                       if (!ec) self->buffer_.commit(n);
                                       self->read_ahead_ec_ = ec;
                                       self->Arrive(kNextRead);
                                     });
    if (!idle_watch_armed_) WatchIdle(server_.options().idle_timeout);
  }

  // The idle timeout of a connection that awaits its next request after a reply sent off the
  // I/O thread. Armed once and re-armed for what is left, rather than per request.
  void WatchIdle(std::chrono::steady_clock::duration after) {
    idle_watch_armed_ = true;
    idle_watch_.expires_after(after);
    idle_watch_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      auto self = weak.lock();
      if (!self) return;
      self->idle_watch_armed_ = false;
      if (!ec) self->OnIdleWatch();
    });
  }

  void OnIdleWatch() {
    if (!reading_ahead_) return;
    const auto timeout = server_.options().idle_timeout;
    if (!AnsweredAndWaiting()) return WatchIdle(timeout);
    auto idle_for = std::chrono::steady_clock::now() - reply_sent_at_;
    if (idle_for < timeout) return WatchIdle(timeout - idle_for);
    beast::error_code ec;
    stream_.socket().cancel(ec);
  }

  // Whichever thread brings the second of the two events carries the connection on, on its
  // I/O thread.
  void Arrive(int event) {
    if ((done_.fetch_or(event) | event) != kBothDone) return;
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Continue(); });
  }

  void Continue() {
    if (reply_failed_) return Close();
    if (!keep_alive_) return Linger();
    if (read_ahead_ec_) return Close();
    WaitForRequest();
  }

  // Ends the sending side and discards what the client still sends until it closes.
  void Linger() {
    state_ = State::kDraining;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    buffer_.consume(buffer_.size());
    stream_.expires_after(kLingerTime);
    Drain();
  }

  void Drain() {
    stream_.async_read_some(buffer_.prepare(kFirstReadBytes * 16),
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              if (ec) return self->Close();
                              self->Drain();
                            });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<wire::request_parser<wire::string_body>> parser_;
  http::RouteMatch match_;  // the route of the request whose header was read last
  // What the body being read holds of the bound, and the context its route's chain left when
  // it admitted the request before the body.
  BodyReservation reservation_;
  std::optional<appcontext::Context> admitted_;
  std::optional<WireResponse> reply_;
  std::optional<wire::response_serializer<wire::string_body>> serializer_;
  std::string remote_addr_;
  State state_ = State::kIdle;
  bool keep_alive_ = true;
  bool on_io_thread_ = false;
  // The handling of one request (see Arrive): the events seen so far, what the read ahead
  // brought, whether the reply failed and when it left.
  std::atomic<int> done_{0};
  bool reading_ahead_ = false;
  beast::error_code read_ahead_ec_;
  bool reply_failed_ = false;
  std::chrono::steady_clock::time_point reply_sent_at_;
  net::steady_timer idle_watch_;
  bool idle_watch_armed_ = false;
  std::optional<net::steady_timer> stop_watch_;  // made when the server stops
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
  acceptor_.listen(options_.listen_backlog, ec);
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
    std::make_shared<Session>(std::move(socket), *this)->Start();
    Accept();
  });
}

Status HttpServer::Impl::Serve() {
  {
    std::lock_guard lock(state_mu_);
    // A stop signal may come before serving begins; serving then does not begin at all.
    if (stopping_) return {};
    serving_ = true;
  }
  workers_.Start(std::max<size_t>(1, options_.handler_workers));
  Accept();
  std::vector<std::thread> threads;
  for (size_t i = 1; i < contexts_.size(); ++i) {
    threads.emplace_back([context = contexts_[i].get()] { RunLoop(*context); });
  }
  RunLoop(*contexts_.front());
  for (auto& t : threads) t.join();
  workers_.Stop();
  {
    std::lock_guard lock(state_mu_);
    served_ = true;
  }
  state_cv_.notify_all();
  return {};
}

// Runs on the I/O threads: no new connection, and every connection is told to stop.
void HttpServer::Impl::StopSessions() {
  beast::error_code ec;
  acceptor_.close(ec);
  accept_retry_.cancel();
  std::vector<std::shared_ptr<Session>> alive;
  {
    std::lock_guard lock(sessions_mu_);
    for (Session* session : sessions_) {
      if (auto s = session->weak_from_this().lock()) alive.push_back(std::move(s));  // not ending
    }
  }
  // Released outside the lock: the last reference ends a session, which unregisters itself.
  for (auto& session : alive) {
    net::post(session->Executor(), [session] { session->Stop(); });
  }
}

Status HttpServer::Impl::Shutdown(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(state_mu_);
    stopping_ = true;
    if (!serving_) return {};
  }
  net::post(*contexts_.front(), [this] { StopSessions(); });
  while (SessionsLeft()) {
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
