/*
 * Builds the whole server out of its layers and runs it until a shutdown signal. Initialize
 * creates repositories, then processors over them, services over those, validators, and finally a
 * router that receives them all through one Dependencies record. Start runs the HTTP server on a
 * second thread while the calling thread waits for SIGINT or SIGTERM, then shuts the server down
 * within a time limit. PrepareSignals must run before any thread is created, and Initialize must
 * succeed before Start.
 */
#include "internal/app/app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "internal/app/http_server.h"
#include "internal/client/s3_client.h"
#include "internal/logger/logger.h"
#include "internal/processor/category_processor.h"
#include "internal/processor/customer_processor.h"
#include "internal/processor/file_processor.h"
#include "internal/processor/inventory_processor.h"
#include "internal/processor/payment_method_processor.h"
#include "internal/processor/product_processor.h"
#include "internal/processor/product_variant_processor.h"
#include "internal/repository/analytics_repository.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/file_repository.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/service/category_service.h"
#include "internal/service/customer_service.h"
#include "internal/service/file_service.h"
#include "internal/service/inventory_service.h"
#include "internal/service/payment_method_service.h"
#include "internal/service/product_service.h"
#include "internal/service/product_variant_service.h"
#include "internal/validator/category_validator.h"
#include "internal/validator/customer_validator.h"
#include "internal/validator/file_validator.h"
#include "internal/validator/inventory_validator.h"
#include "internal/validator/payment_method_validator.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"
// The sales journal.
#include "internal/processor/journal_processor.h"
#include "internal/repository/journal_repository.h"
#include "internal/service/journal_service.h"
#include "internal/validator/journal_validator.h"
// The implementations of the identity and tenancy domains.
#include "internal/processor/organization_processor.h"
#include "internal/processor/outlet_processor.h"
#include "internal/processor/outlet_setting_processor.h"
#include "internal/processor/user_processor.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/outlet_setting_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/service/auth_service.h"
#include "internal/service/organization_service.h"
#include "internal/service/outlet_service.h"
#include "internal/service/outlet_setting_service.h"
#include "internal/service/user_service.h"
#include "internal/validator/organization_validator.h"
#include "internal/validator/outlet_validator.h"
#include "internal/validator/user_validator.h"

namespace korvel::app {

namespace {
// How long running requests may take to finish once a shutdown signal has arrived; Start turns it
// into a deadline for HttpServer::Shutdown.
constexpr auto kShutdownGrace = std::chrono::seconds(30);
}  // namespace

// What exists only while serving. Members are destroyed in reverse order, so the server goes
// before the engine it was built on. The thread must have been joined by then, because destroying
// a joinable std::thread terminates the process.
struct App::Serving {
  std::unique_ptr<http::Engine> engine;
  std::unique_ptr<HttpServer> server;
  std::thread thread;
};

App::App(db::Database& database) : db_(database) {}

App::~App() {
  // A forced shutdown left requests running on the server's threads, and they use every
  // component of this App: none of it may be destroyed under them, so the process ends here
  // (a request's log lines are written before its reply, so no answered request's are lost).
  if (serving_ && serving_->thread.joinable()) {
    // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

void PrepareSignals() {
  // With SIGPIPE ignored, writing to a connection the client has closed fails with an error
  // instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Threads created later inherit this mask, so neither signal can interrupt them. A blocked
  // signal stays pending: a SIGTERM that arrives during Initialize is not lost but ends the server
  // as soon as Start reaches sigwait.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Later layers are built from references to earlier ones, so the order of the steps matters and
// the App's members keep every object alive. An error is returned only when the router's
// dependencies are incomplete; the S3 failure below is just printed.
Status App::Initialize(const config::Config& cfg) {
  // Only the address is kept, and Start reads the settings through it again, so `cfg` must outlive
  // the App. The static record behind LoadConfig does.
  config_ = &cfg;
  repositories_ = std::make_unique<Repositories>();
  repositories_->user = repository::NewUserRepository();
  repositories_->organization = repository::NewOrganizationRepository();
  repositories_->outlet = repository::NewOutletRepository();
  repositories_->category = repository::NewCategoryRepository();
  repositories_->product = repository::NewProductRepository();
  repositories_->product_variant = repository::NewProductVariantRepository();
  repositories_->inventory = repository::NewInventoryRepository();
  repositories_->inventory_movement = repository::NewInventoryMovementRepository();
  repositories_->order = repository::NewOrderRepository();
  repositories_->order_item = repository::NewOrderItemRepository();
  repositories_->payment_method = repository::NewPaymentMethodRepository();
  repositories_->customer = repository::NewCustomerRepository();
  repositories_->outlet_setting = repository::NewOutletSettingRepository();
  repositories_->file = repository::NewFileRepository();

  // A store that cannot be set up does not stop the start; only uploads need it.
  if (auto client = client::NewFileClient(cfg.s3); client) {
    file_client_ = std::move(*client);
  } else {
    std::cout << "Failed to create S3 session: " << client.error().message << std::endl;
  }
  repositories_->analytics = repository::NewAnalyticsRepository();
  // Built on four other repositories, so it has to come after the order, order item, inventory and
  // inventory movement ones above.
  repositories_->payment = repository::NewPaymentRepository(
      *repositories_->order, *repositories_->order_item, *repositories_->inventory,
      *repositories_->inventory_movement);
  repositories_->idempotency = repository::NewIdempotencyRepository();
  repositories_->organization_setting = repository::NewOrganizationSettingRepository();
  repositories_->register_ = repository::NewRegisterRepository();
  repositories_->register_session = repository::NewRegisterSessionRepository();
  repositories_->journal = repository::NewJournalRepository();
  repositories_->sync = repository::NewSyncRepository();

  // Processors combine repositories with the database handle. They take the repositories by
  // reference, so every repository has to exist by this point.
  processors_ = std::make_unique<Processors>();
  processors_->user = processor::NewUserProcessor(
      db_, *repositories_->user, *repositories_->organization, *repositories_->outlet);
  processors_->category = processor::NewCategoryProcessor(*repositories_->category, db_);
  processors_->product = processor::NewProductProcessor(
      *repositories_->product, *repositories_->category, *repositories_->product_variant,
      *repositories_->inventory, *repositories_->outlet, db_);
  processors_->product_variant = processor::NewProductVariantProcessor(
      *repositories_->product_variant, *repositories_->product, db_);

  processors_->payment_method =
      processor::NewPaymentMethodProcessor(*repositories_->payment_method, db_);
  processors_->customer = processor::NewCustomerProcessor(*repositories_->customer, db_);
  processors_->outlet_setting = processor::NewOutletSettingProcessor(
      db_, *repositories_->outlet_setting, *repositories_->outlet);
  processors_->organization = processor::NewOrganizationProcessor(
      *repositories_->organization, *repositories_->outlet, *repositories_->user, db_);
  processors_->outlet = processor::NewOutletProcessor(db_, *repositories_->outlet);
  processors_->inventory = processor::NewInventoryProcessor(
      *repositories_->inventory, *repositories_->product, *repositories_->outlet,
      *repositories_->inventory_movement, db_);
  // The client is passed as a pointer because it can be absent: it stays null when the S3 setup
  // above failed.
  processors_->file = processor::NewFileProcessor(*repositories_->file, file_client_.get(), db_);
  // Reports read through this object instead of db_. It has to exist before the analytics
  // processor, the only processor that takes it, and the router is given it as well.
  report_reads_ = db::NewReportReads(db_, cfg.database);
  processors_->analytics =
      processor::NewAnalyticsProcessor(*report_reads_, *repositories_->analytics);
  processors_->order = processor::NewOrderProcessor(
      *repositories_->order, *repositories_->order_item, *repositories_->payment,
      *repositories_->product, *repositories_->payment_method, *repositories_->product_variant,
      *repositories_->outlet, *repositories_->customer, *repositories_->journal,
      *repositories_->register_session, db_);
  processors_->journal =
      processor::NewJournalProcessor(*repositories_->journal, *repositories_->outlet, db_);
  processors_->register_ = processor::NewRegisterProcessor(
      *repositories_->register_, *repositories_->outlet, *repositories_->organization_setting, db_);
  processors_->register_session = processor::NewRegisterSessionProcessor(
      *repositories_->register_session, *repositories_->register_, *repositories_->journal, db_);
  processors_->sync = processor::NewSyncProcessor(
      *repositories_->sync, *repositories_->order, *repositories_->order_item,
      *repositories_->payment, *repositories_->product, *repositories_->product_variant,
      *repositories_->journal, db_);

  // Each service wraps one processor. The auth and user services share the user processor, and the
  // auth service also gets the token signing secret, which main has already checked is not empty.
  services_ = std::make_unique<Services>();
  services_->auth = service::NewAuthService(*processors_->user, cfg.jwt.token.secret);
  services_->user = service::NewUserService(*processors_->user);
  services_->category = service::NewCategoryService(*processors_->category);
  services_->product = service::NewProductService(*processors_->product);
  services_->product_variant = service::NewProductVariantService(*processors_->product_variant);

  services_->payment_method = service::NewPaymentMethodService(*processors_->payment_method);
  services_->customer = service::NewCustomerService(*processors_->customer);
  services_->outlet_setting = service::NewOutletSettingService(*processors_->outlet_setting);
  services_->organization = service::NewOrganizationService(*processors_->organization);
  services_->outlet = service::NewOutletService(*processors_->outlet);
  services_->inventory = service::NewInventoryService(*processors_->inventory);
  services_->file = service::NewFileService(*processors_->file);
  services_->analytics = service::NewAnalyticsService(*processors_->analytics);
  services_->order = service::NewOrderService(*processors_->order);
  services_->register_ = service::NewRegisterService(*processors_->register_);
  services_->register_session = service::NewRegisterSessionService(*processors_->register_session);
  services_->journal = service::NewJournalService(*processors_->journal);
  services_->sync = service::NewSyncService(*processors_->sync);

  // Validators are created without arguments, so they depend on no other layer and could be built
  // at any point before the router.
  validators_ = std::make_unique<Validators>();
  validators_->payment_method = validator::NewPaymentMethodValidator();
  validators_->customer = validator::NewCustomerValidator();
  validators_->user = validator::NewUserValidator();
  validators_->category = validator::NewCategoryValidator();
  validators_->product = validator::NewProductValidator();
  validators_->product_variant = validator::NewProductVariantValidator();
  validators_->organization = validator::NewOrganizationValidator();
  validators_->outlet = validator::NewOutletValidator();
  validators_->inventory = validator::NewInventoryValidator();
  validators_->file = validator::NewFileValidator();
  validators_->order = validator::NewOrderValidator();
  validators_->register_ = validator::NewRegisterValidator();
  validators_->register_session = validator::NewRegisterSessionValidator();
  validators_->journal = validator::NewJournalValidator();
  validators_->sync = validator::NewSyncValidator();
  // Works directly on its repository and the database, with no processor or service in between.
  idempotency_ = std::make_unique<handler::Idempotency>(*repositories_->idempotency, db_);

  // Needs the auth service, so it can only be created once the services exist.
  auth_middleware_ = std::make_unique<middleware::AuthMiddleware>(*services_->auth);

  // Holds plain pointers to objects the App owns. The record itself is local to this method, but
  // what it points to lives as long as the App. A new component has to be created above and also
  // assigned here to reach the routes.
  router::Dependencies deps;
  deps.config = config_;
  deps.database = &db_;
  deps.report_reads = report_reads_.get();
  deps.auth = auth_middleware_.get();
  deps.auth_service = services_->auth.get();
  deps.user_service = services_->user.get();
  deps.user_validator = validators_->user.get();
  deps.category_service = services_->category.get();
  deps.category_validator = validators_->category.get();
  deps.product_service = services_->product.get();
  deps.product_validator = validators_->product.get();
  deps.product_variant_service = services_->product_variant.get();
  deps.product_variant_validator = validators_->product_variant.get();
  deps.payment_method_service = services_->payment_method.get();
  deps.payment_method_validator = validators_->payment_method.get();
  deps.customer_service = services_->customer.get();
  deps.customer_validator = validators_->customer.get();
  deps.outlet_setting_service = services_->outlet_setting.get();
  deps.organization_service = services_->organization.get();
  deps.organization_validator = validators_->organization.get();
  deps.outlet_service = services_->outlet.get();
  deps.outlet_validator = validators_->outlet.get();
  deps.inventory_service = services_->inventory.get();
  deps.inventory_validator = validators_->inventory.get();
  deps.file_service = services_->file.get();
  deps.file_validator = validators_->file.get();
  deps.analytics_service = services_->analytics.get();
  deps.order_service = services_->order.get();
  deps.order_validator = validators_->order.get();
  deps.idempotency = idempotency_.get();
  deps.register_service = services_->register_.get();
  deps.register_validator = validators_->register_.get();
  deps.register_session_service = services_->register_session.get();
  deps.register_session_validator = validators_->register_session.get();
  deps.register_service = services_->register_.get();
  deps.register_validator = validators_->register_.get();
  deps.register_session_service = services_->register_session.get();
  deps.register_session_validator = validators_->register_session.get();
  deps.journal_service = services_->journal.get();
  deps.journal_validator = validators_->journal.get();
  deps.sync_service = services_->sync.get();
  deps.sync_validator = validators_->sync.get();
  // Catches a dependency that was never assigned at startup, before any request could run into it.
  if (auto missing = deps.Missing(); !missing.empty()) {
    std::string names;
    // Puts a separator before each name except the first: "order_service" and "sync_service" give
    // "order_service, sync_service".
    for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
    return Fail("the route table is missing its dependencies: " + names);
  }
  router_ = router::NewRouter(deps);
  return {};
}

// Blocks the calling thread for the whole life of the server. Returns an empty Status after a
// graceful stop and the shutdown error when requests are still running at the deadline.
Status App::Start(const std::string& port) {
  serving_ = std::make_unique<Serving>();
  serving_->engine = router_->Init();
  // The server works on the engine by reference, so the engine is created first and both are kept
  // in serving_.
  serving_->server = std::make_unique<HttpServer>(*serving_->engine, ServerOptionsFrom(*config_));
  HttpServer& server = *serving_->server;

  // The shutdown queue: the blocked signals wait here until sigwait takes one.
  sigset_t signals;
  // The same two signals that PrepareSignals blocks. sigwait needs them blocked in every thread;
  // otherwise their default action could end the process before it takes them.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);

  // The port is copied, while the server is captured by reference. That reference holds because
  // the server is on the heap in serving_, and the App's destructor ends the process rather than
  // free it under a thread not yet joined.
  serving_->thread = std::thread([&server, port] {
    logger::Process("Server starting on port " + port);
    auto bound = server.Bind(port);
    // Bind and Serve fail on this thread while the caller sits in sigwait and cannot see their
    // results, so failures are reported from here.
    if (!bound) logger::ProcessFatal("Failed to start server: " + bound.error().message);
    auto served = server.Serve();
    if (!served) logger::ProcessFatal("Failed to start server: " + served.error().message);
  });

  int signal_number = 0;
  // Takes one pending signal off the queue and returns. Both signals stay blocked afterwards, so a
  // second Ctrl-C does not cut the shutdown short; only the deadline limits it.
  sigwait(&signals, &signal_number);

  logger::Process("Shutting down server...");
  // The deadline is a point on the steady clock, which changes to the system time do not move: a
  // signal at second 100 of that clock gives requests until second 130.
  auto stopped = server.Shutdown(std::chrono::steady_clock::now() + kShutdownGrace);
  if (!stopped) {
    // The requests still running keep the server, its thread and everything behind them.
    logger::Process("Server forced to shutdown: " + stopped.error().message);
    // Returns without joining, which could wait for as long as the stuck requests run. The thread
    // stays joinable, and that is the sign the App's destructor looks for.
    return stopped;
  }
  // Waits for Serve to return on the other thread. After the join the thread is no longer
  // joinable, so the App can be destroyed normally.
  serving_->thread.join();
  logger::Process("Server exited gracefully");
  return {};
}

}  // namespace korvel::app
