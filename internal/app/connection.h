#pragma once

// One connection's state machine: read a request, hand it to a worker, write the reply, read
// the next one.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "internal/app/body_budget.h"
#include "internal/app/raw_send.h"
#include "internal/app/reply_gate.h"
#include "internal/app/server_state.h"
#include "internal/app/wire_messages.h"
#include "internal/appcontext/context.h"
#include "internal/http/engine.h"

namespace korvel::app {

// Requests that arrived while one was handled wait in the buffer, so pipelined requests are
// answered in order. The steps run on the one I/O thread of the connection's context, except
// the writing of a reply: the thread that ran the request sends it, once it has written the
// request's log lines, straight away when the socket takes it all, and leaves the rest to the
// I/O thread otherwise. Meanwhile the I/O thread already waits for the next request (see
// ReplyGate).
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, ServerState& server);
  ~Connection();

  boost::beast::tcp_stream::executor_type Executor() { return stream_.get_executor(); }

  void Start();

  // On the connection's I/O thread, when the server stops: a connection waiting for its next
  // request is closed once it has stayed quiet for a short grace (a request arriving meanwhile
  // is answered, and its reply closes the connection); others close after their reply.
  void Stop();

 private:
  enum class State { kIdle, kReading, kHandling, kWriting, kDraining };

  // The reply has left and the next request is awaited: the connection is as good as idle,
  // and no other thread touches it any more.
  bool AnsweredAndWaiting() const { return reading_ahead_ && gate_.IsReplySent(); }

  void WaitForRequest();
  void OnFirstBytes(boost::beast::error_code ec, size_t n);
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  bool BodyAtHand(boost::optional<uint64_t> length);
  void Admit(size_t needed);
  void ContinueToBody();
  void ReadBody();
  void Handle();
  void Refuse(int status);

  void Reply(WireResponse response);
  void Send();
  void WriteRest();
  void OnReplyWritten(boost::beast::error_code ec);
  void ReplySent();
  void CarryOn();

  void ReadAhead();
  void WatchIdle(std::chrono::steady_clock::duration after);
  void OnIdleWatch();
  void Continue();
  void Linger();
  void Drain();
  void Close();

  boost::beast::tcp_stream stream_;
  ServerState& server_;
  boost::beast::flat_buffer buffer_;
  std::optional<wire::request_parser<wire::string_body>> parser_;
  http::RouteMatch match_;  // the route of the request whose header was read last
  // What the body being read holds of the bound, and the context its route's chain left when
  // it admitted the request before the body.
  BodyReservation reservation_;
  std::optional<appcontext::Context> admitted_;
  std::optional<WireResponse> reply_;
  std::optional<ReplySerializer> serializer_;
  std::string remote_addr_;
  State state_ = State::kIdle;
  bool keep_alive_ = true;
  bool on_io_thread_ = false;
  // The handling of one request: the events seen so far, what the read ahead brought,
  // whether the reply failed and when it left.
  ReplyGate gate_;
  bool reading_ahead_ = false;
  boost::beast::error_code read_ahead_ec_;
  bool reply_failed_ = false;
  std::chrono::steady_clock::time_point reply_sent_at_;
  boost::asio::steady_timer idle_watch_;
  bool idle_watch_armed_ = false;
  std::optional<boost::asio::steady_timer> stop_watch_;  // made when the server stops
};

}  // namespace korvel::app
