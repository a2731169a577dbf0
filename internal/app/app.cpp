#include "internal/app/app.h"

#include <csignal>
#include <thread>

#include "internal/app/http_server.h"
#include "internal/logger/logger.h"

namespace korvel::app {

namespace {
constexpr auto kShutdownGrace = std::chrono::seconds(30);
}

void PrepareSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Status App::Initialize(const config::Config& cfg) {
  config_ = &cfg;
  repositories_ = std::make_unique<Repositories>();
  processors_ = std::make_unique<Processors>();
  services_ = std::make_unique<Services>();
  validators_ = std::make_unique<Validators>();

  router::Dependencies deps;
  deps.config = config_;
  router_ = router::NewRouter(deps);
  return {};
}

Status App::Start(const std::string& port) {
  std::unique_ptr<http::Engine> engine = router_->Init();
  HttpServer server(*engine, ServerOptions{});

  // The shutdown queue: the blocked signals wait here until sigwait takes one.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);

  std::thread serving([&server, &port] {
    logger::Process("Server starting on port " + port);
    auto bound = server.Bind(port);
    if (!bound) logger::ProcessFatal("Failed to start server: " + bound.error().message);
    auto served = server.Serve();
    if (!served) logger::ProcessFatal("Failed to start server: " + served.error().message);
  });

  int signal_number = 0;
  sigwait(&signals, &signal_number);

  logger::Process("Shutting down server...");
  auto stopped = server.Shutdown(std::chrono::steady_clock::now() + kShutdownGrace);
  if (!stopped) {
    logger::Process("Server forced to shutdown: " + stopped.error().message);
    serving.detach();
    return stopped;
  }
  serving.join();
  logger::Process("Server exited gracefully");
  return {};
}

}  // namespace korvel::app
