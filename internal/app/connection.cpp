#include "internal/app/connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <utility>

#include "internal/http/reply.h"
#include "internal/http/request_parts.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::app {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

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

bool IsConnectionEnd(const beast::error_code& ec) {
  return ec == wire::error::end_of_stream || ec == beast::error::timeout ||
         ec == net::error::operation_aborted || ec == net::error::eof ||
         ec == net::error::connection_reset || ec == net::error::broken_pipe ||
         ec == wire::error::partial_message;
}

// The connection whose reply the current thread is handing to the log (see Reply).
thread_local const Connection* t_replying = nullptr;

}  // namespace

std::vector<std::shared_ptr<Connection>> ServerState::Open() {
  std::vector<std::shared_ptr<Connection>> alive;
  std::lock_guard lock(open_mu_);
  for (Connection* connection : open_) {
    if (auto c = connection->weak_from_this().lock()) alive.push_back(std::move(c));  // not ending
  }
  return alive;
}

Connection::Connection(tcp::socket socket, ServerState& server)
    : stream_(std::move(socket)),
      server_(server),
      buffer_(server.options().max_header_bytes + 64 * 1024),
      idle_watch_(stream_.get_executor()) {
  beast::error_code ec;
  auto peer = stream_.socket().remote_endpoint(ec);
  if (!ec) remote_addr_ = peer.address().to_string();
  server_.Register(this);
}

Connection::~Connection() { server_.Unregister(this); }

void Connection::Start() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
}

void Connection::Stop() {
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

void Connection::WaitForRequest() {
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

void Connection::OnFirstBytes(beast::error_code ec, size_t n) {
  if (ec) return Close();
  buffer_.commit(n);
  ReadHeader();
}

void Connection::ReadHeader() {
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

void Connection::OnHeader(beast::error_code ec) {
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
bool Connection::BodyAtHand(boost::optional<uint64_t> length) {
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
void Connection::Admit(size_t needed) {
  state_ = State::kHandling;
  stream_.expires_never();
  keep_alive_ = false;  // unless admitted: a refused body is left unread
  reply_failed_ = false;
  gate_.Open(false);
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
void Connection::ContinueToBody() {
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

void Connection::ReadBody() {
  stream_.expires_after(server_.options().body_timeout);
  wire::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) {
                     if (ec == wire::error::body_limit) return self->Refuse(413);
                     if (IsConnectionEnd(ec)) return self->Close();
                     if (ec) return self->Refuse(400);
                     self->Handle();
                   });
}

// Runs the engine on a worker, or here when the route never blocks.
void Connection::Handle() {
  state_ = State::kHandling;
  stream_.expires_never();
  WireRequest request = parser_->release();
  parser_.reset();
  keep_alive_ = request.keep_alive();
  reply_failed_ = false;
  read_ahead_ec_ = {};
  if (keep_alive_ && buffer_.size() == 0) {
    gate_.Open(true);
    ReadAhead();
  } else {
    gate_.Open(false);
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
void Connection::Refuse(int status) {
  state_ = State::kHandling;
  stream_.expires_never();
  keep_alive_ = false;
  reply_failed_ = false;
  gate_.Open(false);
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
// the thread holding the reply; the I/O thread takes it back through the gate or a dispatch.
void Connection::Reply(WireResponse response) {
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
void Connection::Send() {
  bool may_send_here = !on_io_thread_ || t_replying == this;
  if (keep_alive_ && may_send_here && SendWithoutWaiting(stream_.socket(), *serializer_)) {
    serializer_.reset();
    reply_.reset();
    reply_sent_at_ = std::chrono::steady_clock::now();
    ReplySent();
    return;
  }
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WriteRest(); });
}

// On the I/O thread: what the socket did not take at once, with the write timeout.
void Connection::WriteRest() {
  state_ = State::kWriting;
  if (serializer_->is_done()) return OnReplyWritten({});
  stream_.expires_after(server_.options().write_timeout);
  wire::async_write(
      stream_, *serializer_,
      [self = shared_from_this()](beast::error_code ec, size_t) { self->OnReplyWritten(ec); });
}

void Connection::OnReplyWritten(beast::error_code ec) {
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

// Any thread; after this the reply's thread no longer touches the connection.
void Connection::ReplySent() {
  if (gate_.ReplySent()) CarryOn();
  // A stop that began meanwhile saw the reply still out (and left the connection alone).
  if (server_.stopping()) {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Stop(); });
  }
}

// On the I/O thread: the next request is awaited while the current one is handled, without
// the stream's timers (the watch below keeps the idle timeout); an error read here only
// ends the connection once the reply is out.
void Connection::ReadAhead() {
  if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
  reading_ahead_ = true;
  stream_.socket().async_read_some(buffer_.prepare(kFirstReadBytes),
                                   [self = shared_from_this()](beast::error_code ec, size_t n) {
                                     self->reading_ahead_ = false;
                                     if (!ec) self->buffer_.commit(n);
                                     self->read_ahead_ec_ = ec;
                                     if (self->gate_.NextRead()) self->CarryOn();
                                   });
  if (!idle_watch_armed_) WatchIdle(server_.options().idle_timeout);
}

// The idle timeout of a connection that awaits its next request after a reply sent off the
// I/O thread. Armed once and re-armed for what is left, rather than per request.
void Connection::WatchIdle(std::chrono::steady_clock::duration after) {
  idle_watch_armed_ = true;
  idle_watch_.expires_after(after);
  idle_watch_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    auto self = weak.lock();
    if (!self) return;
    self->idle_watch_armed_ = false;
    if (!ec) self->OnIdleWatch();
  });
}

void Connection::OnIdleWatch() {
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
void Connection::CarryOn() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Continue(); });
}

void Connection::Continue() {
  if (reply_failed_) return Close();
  if (!keep_alive_) return Linger();
  if (read_ahead_ec_) return Close();
  WaitForRequest();
}

// Ends the sending side and discards what the client still sends until it closes.
void Connection::Linger() {
  state_ = State::kDraining;
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) return Close();
  buffer_.consume(buffer_.size());
  stream_.expires_after(kLingerTime);
  Drain();
}

void Connection::Drain() {
  stream_.async_read_some(buffer_.prepare(kFirstReadBytes * 16),
                          [self = shared_from_this()](beast::error_code ec, size_t) {
                            if (ec) return self->Close();
                            self->Drain();
                          });
}

void Connection::Close() {
  beast::error_code ec;
  stream_.socket().close(ec);
}

}  // namespace korvel::app
