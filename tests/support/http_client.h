#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::testing {

// One reply as the client saw it. `status` is 0 when no reply arrived; `error` then says why.
struct HttpReply {
  int status = 0;
  std::multimap<std::string, std::string> headers;
  std::string body;
  std::string error;

  // The body parsed as JSON; throws std::runtime_error (with the body) when it is not JSON.
  nlohmann::json Json() const;
  // The first value of a header (name without regard to letter case), "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// A request body and its content type. JSON values are serialised; text is sent as is.
struct Body {
  std::string text;
  std::string content_type = "application/json";

  Body() = default;
  Body(const nlohmann::json& value) : text(value.dump()) {}     // NOLINT: implicit on purpose
  Body(std::string raw, std::string type = "application/json")  // NOLINT
      : text(std::move(raw)), content_type(std::move(type)) {}
  Body(const char* raw) : text(raw) {}  // NOLINT
};

// One part of a multipart/form-data body; a part with a file name is a file part.
struct FormPart {
  std::string name;
  std::string content;
  std::string filename;
  std::string content_type;
};

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Marks `port` as one of the service's own (ServerProcess does): the replies a TestClient
// gets from it are recorded for the reply check when KORVEL_REPLY_LOG_DIR is set.
void MarkServicePort(int port);

// A client of one server on 127.0.0.1. Every request opens a connection of its own and closes
// it afterwards, so one client may be used from several threads at once.
class TestClient {
 public:
  explicit TestClient(int port, std::string host = "127.0.0.1");

  // Every later request carries "Authorization: Bearer <token>"; an empty token stops that.
  void SetToken(std::string token) { token_ = std::move(token); }
  const std::string& Token() const { return token_; }
  void SetReadTimeout(std::chrono::seconds timeout) { read_timeout_ = timeout; }

  HttpReply Get(const std::string& path, const RequestHeaders& headers = {}) const;
  HttpReply Delete(const std::string& path, const RequestHeaders& headers = {}) const;
  HttpReply Post(const std::string& path, const Body& body,
                 const RequestHeaders& headers = {}) const;
  HttpReply Put(const std::string& path, const Body& body,
                const RequestHeaders& headers = {}) const;
  HttpReply PostMultipart(const std::string& path, const std::vector<FormPart>& parts,
                          const RequestHeaders& headers = {}) const;
  // Any method; `body` may be empty.
  HttpReply Send(const std::string& method, const std::string& path, const Body& body,
                 const RequestHeaders& headers = {}) const;

  int Port() const { return port_; }

 private:
  std::string host_;
  int port_;
  std::string token_;
  std::chrono::seconds read_timeout_{60};
};

// A raw TCP connection for what a well-behaved client would not send, and for holding a
// keep-alive connection open. Failures throw std::runtime_error.
class RawConnection {
 public:
  explicit RawConnection(int port, std::string host = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void Send(std::string_view bytes);
  // Reads one reply: the head, then a body of Content-Length bytes (or up to the end of the
  // stream without Content-Length). Returns status 0 when the peer closed before a reply.
  HttpReply ReadReply(std::chrono::seconds timeout = std::chrono::seconds(60));
  // Whether the peer has closed the connection (waits up to `timeout` for the end of stream).
  bool WaitClosed(std::chrono::seconds timeout);
  // Everything the peer sends until it closes the connection or `timeout` passes.
  std::string ReadAll(std::chrono::seconds timeout);
  // Shuts down the sending side, telling the peer that no more bytes come.
  void CloseWrite();

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
  bool eof_ = false;
};

// Sends `bytes` on a new connection, closes the sending side and returns everything the peer
// answers until it closes (or `timeout` passes).
std::string SendRaw(int port, std::string_view bytes,
                    std::chrono::seconds timeout = std::chrono::seconds(30));

}  // namespace korvel::testing
