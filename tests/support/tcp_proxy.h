#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing {

// A TCP relay on 127.0.0.1 in front of another address, for tests that need a service to go
// away and come back: Stop() refuses new connections and cuts the relayed ones, as a stopped
// server would; Resume() listens again on the same port. It also keeps what the clients sent,
// for tests that check the requests on the wire.
class TcpProxy {
 public:
  TcpProxy(std::string target_host, int target_port);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int Port() const { return port_; }
  void Stop();
  void Resume();
  // Every byte the clients sent through the relay so far, in order of arrival.
  std::string Sent() const;

 private:
  void Listen();
  void AcceptLoop(int listener);
  void Relay(int client);

  std::string target_host_;
  int target_port_;
  int port_ = 0;
  mutable std::mutex mu_;
  int listener_ = -1;
  std::set<int> open_;  // relayed sockets, both ends
  std::string sent_;
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

}  // namespace korvel::testing
