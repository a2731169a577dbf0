/*
 * Gives tests two ways to talk to a server: whole requests through cpp-httplib, and a plain IPv4
 * socket on which the test writes the bytes itself and the reply is parsed here. The library path
 * builds a new client per request, turns its result into an HttpReply and hands that to the
 * recorder. The recorder keeps replies only from ports marked beforehand, so a port has to be
 * marked before the first request whose reply should be logged. The socket path records nothing;
 * its readers share one buffer, where bytes received but not yet used wait for the next call.
 */
#include "tests/support/http_client.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "internal/util/strings.h"

namespace korvel::testing {

namespace {

// With KORVEL_REPLY_LOG_DIR set (scripts/test.sh sets it), every reply the client receives is
// appended as one JSON line to replies-<pid>.jsonl there; the reply check of the suite
// (tests/contract) validates them all against the API document.
std::mutex& PortsMutex() {
  static std::mutex mutex;
  return mutex;
}
// Nothing removes a port, so one stays marked for the life of the test process. Hold PortsMutex
// around every use.
std::set<int>& ServicePorts() {
  static std::set<int> ports;
  return ports;
}

void RecordReply(int port, const std::string& method, const std::string& path,
                 const HttpReply& reply) {
  // Read once, at the first reply; changing the variable later in the process has no effect.
  static const char* dir = std::getenv("KORVEL_REPLY_LOG_DIR");
  if (dir == nullptr || *dir == '\0' || reply.status == 0) return;
  {
    // Held for the lookup alone, so that writing to the log file never blocks a thread that marks
    // a port.
    std::lock_guard lock(PortsMutex());
    if (!ServicePorts().contains(port)) return;  // another service (the object store)
  }
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : reply.headers) {
    std::string key = util::ToLower(name);
    // A repeated header keeps its first value only: two Set-Cookie headers become one "set-cookie"
    // entry in the log line.
    if (!headers.contains(key)) headers[key] = value;
  }
  nlohmann::json line{{"method", method},
                      {"path", path},
                      {"status", reply.status},
                      {"headers", std::move(headers)},
                      {"body", reply.body}};
  // With the replace handler a binary body is logged with substitute characters; the default
  // handler would throw on invalid UTF-8 and fail the test. Line breaks in the body are escaped by
  // dump, which keeps one reply on one line.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Keeps lines of several threads from mixing in the file; separate processes have separate files
  // through the pid.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string file = std::string(dir) + "/replies-" + std::to_string(::getpid()) + ".jsonl";
  if (FILE* f = std::fopen(file.c_str(), "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// A request that got no reply leaves status at 0, which is also what makes RecordReply skip it.
HttpReply FromResult(const httplib::Result& result) {
  HttpReply reply;
  if (!result) {
    reply.error = httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
  reply.body = result->body;
  return reply;
}

// Headers is a multimap, so an Authorization entry in `headers` is added beside the token's, not
// put in its place.
httplib::Headers ToHeaders(const RequestHeaders& headers, const std::string& token) {
  httplib::Headers out;
  if (!token.empty()) out.emplace("Authorization", "Bearer " + token);
  for (const auto& [name, value] : headers) out.emplace(name, value);
  return out;
}

// Parses "HTTP/1.1 200 OK\r\nName: value\r\n..." (without the blank line) into `reply`.
void ParseHead(std::string_view head, HttpReply& reply) {
  size_t line_end = head.find("\r\n");
  std::string_view status_line = head.substr(0, line_end);
  size_t space = status_line.find(' ');
  if (space == std::string_view::npos) throw std::runtime_error("bad status line");
  // For "HTTP/1.1 404 Not Found" the space is at 8, and the three characters from 9 on give 404.
  reply.status = std::atoi(std::string(status_line.substr(space + 1, 3)).c_str());
  size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      reply.headers.emplace(std::string(line.substr(0, colon)), util::Trim(line.substr(colon + 1)));
    }
    // The last line has no line break of its own: there `end` is the size of the head, and the
    // step past it ends the loop.
    pos = end + 2;
  }
}

// Takes a dotted IPv4 address only; a name such as "localhost" is not resolved and throws. The
// caller owns the returned descriptor.
int Connect(const std::string& host, int port) {
  // Close-on-exec keeps the descriptor out of servers started later, which would otherwise hold
  // the connection open after the test closed it.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    ::close(fd);
    throw std::runtime_error("not an IPv4 address: " + host);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    throw std::runtime_error("connect to " + host + ":" + std::to_string(port) + ": " +
                             std::strerror(err));
  }
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would end the test
    // process. A call may take only part of the bytes, hence the loop.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("send: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

nlohmann::json HttpReply::Json() const {
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    throw std::runtime_error("reply body is not JSON (status " + std::to_string(status) +
                             "): " + body.substr(0, 500));
  }
  return parsed;
}

// Scans all entries because the map's own lookup is case-sensitive.
std::string HttpReply::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (util::EqualsIgnoreCase(key, name)) return value;
  }
  return "";
}

// Tells an absent header from one with an empty value, which Header answers alike.
bool HttpReply::HasHeader(std::string_view name) const {
  for (const auto& entry : headers) {
    if (util::EqualsIgnoreCase(entry.first, name)) return true;
  }
  return false;
}

TestClient::TestClient(int port, std::string host) : host_(std::move(host)), port_(port) {}

HttpReply TestClient::Send(const std::string& method, const std::string& path, const Body& body,
                           const RequestHeaders& headers) const {
  httplib::Client client(host_, port_);
  client.set_keep_alive(false);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(read_timeout_);
  client.set_write_timeout(std::chrono::seconds(60));
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.headers = ToHeaders(headers, token_);
  // An empty text adds neither a body nor a Content-Type. A Content-Type given in `headers` wins
  // over the one of `body`.
  if (!body.text.empty()) {
    req.body = body.text;
    if (!req.has_header("Content-Type")) req.headers.emplace("Content-Type", body.content_type);
  }
  HttpReply reply = FromResult(client.send(req));
  RecordReply(port_, method, path, reply);
  return reply;
}

HttpReply TestClient::Get(const std::string& path, const RequestHeaders& headers) const {
  return Send("GET", path, Body(), headers);
}

HttpReply TestClient::Delete(const std::string& path, const RequestHeaders& headers) const {
  return Send("DELETE", path, Body(), headers);
}

HttpReply TestClient::Post(const std::string& path, const Body& body,
                           const RequestHeaders& headers) const {
  return Send("POST", path, body, headers);
}

HttpReply TestClient::Put(const std::string& path, const Body& body,
                          const RequestHeaders& headers) const {
  return Send("PUT", path, body, headers);
}

// Does not go through Send, because the library's multipart Post writes the boundary and the
// matching Content-Type itself.
HttpReply TestClient::PostMultipart(const std::string& path, const std::vector<FormPart>& parts,
                                    const RequestHeaders& headers) const {
  httplib::Client client(host_, port_);
  client.set_keep_alive(false);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(read_timeout_);
  client.set_write_timeout(std::chrono::seconds(60));
  httplib::MultipartFormDataItems items;
  for (const auto& part : parts) {
    items.push_back({part.name, part.content, part.filename, part.content_type});
  }
  HttpReply reply = FromResult(client.Post(path, ToHeaders(headers, token_), items));
  RecordReply(port_, "POST", path, reply);
  return reply;
}

void MarkServicePort(int port) {
  std::lock_guard lock(PortsMutex());
  ServicePorts().insert(port);
}

RawConnection::RawConnection(int port, std::string host) : fd_(Connect(host, port)) {}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void RawConnection::Send(std::string_view bytes) { SendAll(fd_, bytes); }

void RawConnection::CloseWrite() { ::shutdown(fd_, SHUT_WR); }

// Appends the bytes of one successful recv to buffer_. False means the stream ended, the time ran
// out or poll failed; eof_ tells the first from the others.
bool RawConnection::Fill(std::chrono::steady_clock::time_point deadline) {
  if (eof_) return false;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The rest is cut to whole milliseconds, so 0.9 ms left counts as time run out.
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // A receive error, such as a reset by the peer, counts as the end of the stream too.
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
}

// One deadline covers head and body together.
HttpReply RawConnection::ReadReply(std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  HttpReply reply;
  size_t head_end;
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(deadline)) {
      reply.error = eof_ ? "connection closed before a reply" : "no reply in time";
      return reply;
    }
  }
  ParseHead(std::string_view(buffer_).substr(0, head_end), reply);
  buffer_.erase(0, head_end + 4);
  std::string length = reply.Header("Content-Length");
  if (!length.empty()) {
    size_t want = std::stoul(length);
    // When the stream ends or time runs out early, the shorter body is returned without an error:
    // 4 of 10 announced bytes give a body of 4.
    while (buffer_.size() < want && Fill(deadline)) {
    }
    reply.body = buffer_.substr(0, want);
    // Bytes past the body belong to the next reply on this connection and stay in the buffer.
    buffer_.erase(0, reply.body.size());
  } else {
    // No transfer coding is undone here, so a chunked reply yields its chunk sizes as part of the
    // body.
    while (Fill(deadline)) {
    }
    reply.body = std::move(buffer_);
    buffer_.clear();
  }
  return reply;
}

// Bytes that arrive while waiting are kept in buffer_, where a later ReadReply or ReadAll finds
// them.
bool RawConnection::WaitClosed(std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!eof_) {
    if (!Fill(deadline) && !eof_) return false;
  }
  return true;
}

std::string RawConnection::ReadAll(std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Fill(deadline)) {
  }
  std::string out = std::move(buffer_);
  buffer_.clear();
  return out;
}

std::string SendRaw(int port, std::string_view bytes, std::chrono::seconds timeout) {
  // Outside the try block, so a refused connection still throws.
  RawConnection conn(port);
  try {
    conn.Send(bytes);
    conn.CloseWrite();
  } catch (const std::runtime_error&) {
    // The peer may answer and close before it has read everything; what it sent still counts.
  }
  return conn.ReadAll(timeout);
}

}  // namespace korvel::testing
