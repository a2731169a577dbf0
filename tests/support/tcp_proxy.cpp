/*
 * Relays TCP bytes between clients on a loopback port and one IPv4 target, with one accept thread
 * and one thread per client. Listen() binds the port and starts AcceptLoop(), which hands each
 * accepted socket to a Relay() thread. The mutex mu_ guards the listener, the set of relayed
 * sockets and the recorded bytes that these threads share with the caller. Stop() wakes the
 * threads by shutting their sockets down, and Resume() goes through Listen() again with the port
 * chosen in the constructor.
 */
#include "tests/support/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/server_process.h"

namespace korvel::testing {

namespace {
sockaddr_in Address(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    throw std::runtime_error("not an IPv4 address: " + host);
  }
  return addr;
}
}  // namespace

TcpProxy::TcpProxy(std::string target_host, int target_port)
    : target_host_(std::move(target_host)), target_port_(target_port) {
  // Address() parses with inet_pton, which takes numeric addresses and resolves no names, so this
  // one name is mapped by hand.
  if (target_host_ == "localhost") target_host_ = "127.0.0.1";
  port_ = FreePort();
  Listen();
}

TcpProxy::~TcpProxy() {
  Stop();
  // Stop() has joined the accept thread by now, so relays_ can no longer grow while it is walked
  // without the lock.
  for (auto& t : relays_) {
    if (t.joinable()) t.join();
  }
}

void TcpProxy::Listen() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr = Address("127.0.0.1", port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error(std::string("proxy cannot listen: ") + std::strerror(errno));
  }
  {
    std::lock_guard lock(mu_);
    listener_ = fd;
  }
  acceptor_ = std::thread([this, fd] { AcceptLoop(fd); });
}

void TcpProxy::AcceptLoop(int listener) {
  while (true) {
    int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      return;  // the listener was shut down
    }
    std::lock_guard lock(mu_);
    if (listener_ != listener) {
      ::close(client);
      return;
    }
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void TcpProxy::Relay(int client) {
  int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Address(target_host_, target_port_);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(upstream);
    ::close(client);
    return;
  }
  {
    std::lock_guard lock(mu_);
    open_.insert(client);
    open_.insert(upstream);
  }
  pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  char buf[16384];
  bool done = false;
  while (!done) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2 && !done; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        done = true;
        break;
      }
      // Index 0 is the client, so only its bytes are recorded; 1 - i below picks the opposite
      // socket.
      if (i == 0) {
        std::lock_guard lock(mu_);
        sent_.append(buf, static_cast<size_t>(n));
      }
      ssize_t sent = 0;
      while (sent < n) {
        ssize_t w = ::send(fds[1 - i].fd, buf + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (w <= 0) {
          done = true;
          break;
        }
        sent += w;
      }
    }
  }
  // Erasing and closing under one lock keeps Stop() from shutting down a descriptor number that
  // has since been given to another socket.
  std::lock_guard lock(mu_);
  open_.erase(client);
  open_.erase(upstream);
  ::close(client);
  ::close(upstream);
}

void TcpProxy::Stop() {
  std::thread acceptor;
  {
    std::lock_guard lock(mu_);
    if (listener_ >= 0) {
      ::shutdown(listener_, SHUT_RDWR);
      ::close(listener_);
      listener_ = -1;
    }
    // Cut every relayed connection; each relay thread then closes its sockets.
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    // Taken out under the lock but joined after it, because AcceptLoop() may need mu_ before it
    // can return.
    acceptor = std::move(acceptor_);
  }
  if (acceptor.joinable()) acceptor.join();
}

std::string TcpProxy::Sent() const {
  std::lock_guard lock(mu_);
  return sent_;
}

void TcpProxy::Resume() {
  {
    // The lock ends with this block, since Listen() locks the same non-recursive mutex.
    std::lock_guard lock(mu_);
    if (listener_ >= 0) return;
  }
  Listen();
}

}  // namespace korvel::testing
