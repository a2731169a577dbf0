/*
 * Gives the server's object graph one owner, App, which holds each layer in its own bundle.
 * Initialize fills the bundles and builds the guards and the router on top of them; Start then
 * serves through that router, while NewEngine gives an in-process caller an engine with the same
 * routes. The calls must come in that order, because the owning pointers are null until Initialize
 * has run. C++ destroys members in reverse of declaration, so the serving state goes first and the
 * repositories go after the layers built on them.
 */
#pragma once

#include <memory>
#include <string>

#include "config/config.h"
#include "internal/client/s3_client.h"
#include "internal/db/postgres.h"
#include "internal/db/report_reads.h"
#include "internal/handler/idempotency.h"
#include "internal/middleware/auth_middleware.h"
#include "internal/processor/analytics_processor.h"
#include "internal/processor/category_processor.h"
#include "internal/processor/customer_processor.h"
#include "internal/processor/file_processor.h"
#include "internal/processor/inventory_processor.h"
#include "internal/processor/journal_processor.h"
#include "internal/processor/order_processor.h"
#include "internal/processor/organization_processor.h"
#include "internal/processor/outlet_processor.h"
#include "internal/processor/outlet_setting_processor.h"
#include "internal/processor/payment_method_processor.h"
#include "internal/processor/product_processor.h"
#include "internal/processor/product_variant_processor.h"
#include "internal/processor/register_processor.h"
#include "internal/processor/register_session_processor.h"
#include "internal/processor/sync_processor.h"
#include "internal/processor/user_processor.h"
#include "internal/repository/analytics_repository.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/file_repository.h"
#include "internal/repository/idempotency_repository.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/organization_setting_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/outlet_setting_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/payment_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/repository/register_repository.h"
#include "internal/repository/register_session_repository.h"
#include "internal/repository/sync_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/router/router.h"
#include "internal/service/analytics_service.h"
#include "internal/service/auth_service.h"
#include "internal/service/category_service.h"
#include "internal/service/customer_service.h"
#include "internal/service/file_service.h"
#include "internal/service/inventory_service.h"
#include "internal/service/journal_service.h"
#include "internal/service/order_service.h"
#include "internal/service/organization_service.h"
#include "internal/service/outlet_service.h"
#include "internal/service/outlet_setting_service.h"
#include "internal/service/payment_method_service.h"
#include "internal/service/product_service.h"
#include "internal/service/product_variant_service.h"
#include "internal/service/register_service.h"
#include "internal/service/register_session_service.h"
#include "internal/service/sync_service.h"
#include "internal/service/user_service.h"
#include "internal/util/error.h"
#include "internal/validator/category_validator.h"
#include "internal/validator/customer_validator.h"
#include "internal/validator/file_validator.h"
#include "internal/validator/inventory_validator.h"
#include "internal/validator/journal_validator.h"
#include "internal/validator/order_validator.h"
#include "internal/validator/organization_validator.h"
#include "internal/validator/outlet_validator.h"
#include "internal/validator/payment_method_validator.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"
#include "internal/validator/register_session_validator.h"
#include "internal/validator/register_validator.h"
#include "internal/validator/sync_validator.h"
#include "internal/validator/user_validator.h"

namespace korvel::app {

// The components of each layer, built once in Initialize and living until the process ends.
struct Repositories {
  // Each component sits on the heap behind its own pointer, so its address stays the same even if
  // the bundle itself is moved. A reference handed to a higher layer therefore stays valid for as
  // long as this pointer is neither reset nor destroyed.
  std::unique_ptr<repository::UserRepository> user;
  std::unique_ptr<repository::OrganizationRepository> organization;
  std::unique_ptr<repository::OutletRepository> outlet;
  std::unique_ptr<repository::CategoryRepository> category;
  std::unique_ptr<repository::ProductRepository> product;
  std::unique_ptr<repository::ProductVariantRepository> product_variant;
  std::unique_ptr<repository::InventoryRepository> inventory;
  std::unique_ptr<repository::InventoryMovementRepository> inventory_movement;
  std::unique_ptr<repository::PaymentMethodRepository> payment_method;
  std::unique_ptr<repository::CustomerRepository> customer;
  std::unique_ptr<repository::OutletSettingRepository> outlet_setting;
  std::unique_ptr<repository::FileRepository> file;
  std::unique_ptr<repository::AnalyticsRepository> analytics;
  std::unique_ptr<repository::OrderRepository> order;
  std::unique_ptr<repository::OrderItemRepository> order_item;
  std::unique_ptr<repository::PaymentRepository> payment;
  std::unique_ptr<repository::IdempotencyRepository> idempotency;
  std::unique_ptr<repository::OrganizationSettingRepository> organization_setting;
  // The trailing underscore is needed because `register` is a reserved word in C++ and cannot name
  // a member. The other bundles spell the name the same way.
  std::unique_ptr<repository::RegisterRepository> register_;
  std::unique_ptr<repository::RegisterSessionRepository> register_session;
  std::unique_ptr<repository::JournalRepository> journal;
  std::unique_ptr<repository::SyncRepository> sync;
};
// Five repositories have no processor of their own name: inventory_movement, order_item, payment,
// idempotency and organization_setting. When adding a repository, a matching entry here is thus
// not a given; when adding a processor, give it a field here so that it lives as long as the App.
struct Processors {
  std::unique_ptr<processor::UserProcessor> user;
  std::unique_ptr<processor::CategoryProcessor> category;
  std::unique_ptr<processor::ProductProcessor> product;
  std::unique_ptr<processor::ProductVariantProcessor> product_variant;
  std::unique_ptr<processor::PaymentMethodProcessor> payment_method;
  std::unique_ptr<processor::CustomerProcessor> customer;
  std::unique_ptr<processor::OutletSettingProcessor> outlet_setting;
  std::unique_ptr<processor::OrganizationProcessor> organization;
  std::unique_ptr<processor::OutletProcessor> outlet;
  std::unique_ptr<processor::InventoryProcessor> inventory;
  std::unique_ptr<processor::FileProcessor> file;
  std::unique_ptr<processor::AnalyticsProcessor> analytics;
  std::unique_ptr<processor::OrderProcessor> order;
  std::unique_ptr<processor::RegisterProcessor> register_;
  std::unique_ptr<processor::RegisterSessionProcessor> register_session;
  std::unique_ptr<processor::JournalProcessor> journal;
  std::unique_ptr<processor::SyncProcessor> sync;
};
// Has an entry for each name in Processors, plus auth. A component that borrows another from the
// same bundle should be declared after it, since the fields are destroyed from the last to the
// first.
struct Services {
  // The one service with no processor of the same name; being declared first, it is the last of
  // the services to be destroyed.
  std::unique_ptr<service::AuthService> auth;
  std::unique_ptr<service::UserService> user;
  std::unique_ptr<service::CategoryService> category;
  std::unique_ptr<service::ProductService> product;
  std::unique_ptr<service::ProductVariantService> product_variant;
  std::unique_ptr<service::PaymentMethodService> payment_method;
  std::unique_ptr<service::CustomerService> customer;
  std::unique_ptr<service::OutletSettingService> outlet_setting;
  std::unique_ptr<service::OrganizationService> organization;
  std::unique_ptr<service::OutletService> outlet;
  std::unique_ptr<service::InventoryService> inventory;
  std::unique_ptr<service::FileService> file;
  std::unique_ptr<service::AnalyticsService> analytics;
  std::unique_ptr<service::OrderService> order;
  std::unique_ptr<service::RegisterService> register_;
  std::unique_ptr<service::RegisterSessionService> register_session;
  std::unique_ptr<service::JournalService> journal;
  std::unique_ptr<service::SyncService> sync;
};
// Smaller than Services: auth, analytics and outlet_setting have no validator here, so code that
// walks the layers by name must not expect one for every service.
struct Validators {
  std::unique_ptr<validator::UserValidator> user;
  std::unique_ptr<validator::CategoryValidator> category;
  std::unique_ptr<validator::ProductValidator> product;
  std::unique_ptr<validator::ProductVariantValidator> product_variant;
  std::unique_ptr<validator::PaymentMethodValidator> payment_method;
  std::unique_ptr<validator::CustomerValidator> customer;
  std::unique_ptr<validator::OrganizationValidator> organization;
  std::unique_ptr<validator::OutletValidator> outlet;
  std::unique_ptr<validator::InventoryValidator> inventory;
  std::unique_ptr<validator::FileValidator> file;
  std::unique_ptr<validator::OrderValidator> order;
  std::unique_ptr<validator::RegisterValidator> register_;
  std::unique_ptr<validator::RegisterSessionValidator> register_session;
  std::unique_ptr<validator::JournalValidator> journal;
  std::unique_ptr<validator::SyncValidator> sync;
};

// The single owner of everything the server runs on. Deleting the copy operations also keeps the
// compiler from generating move operations, so an App stays at one address for its whole life and
// pointers into it cannot be left behind by a move.
class App {
 public:
  // Takes the database by reference and does not own it: the caller must keep it alive until the
  // App has been destroyed. Construction alone does not make the App usable, as the graph is built
  // by Initialize.
  explicit App(db::Database& database);
  // Declared here and defined out of line because Serving is only forward-declared in this header,
  // and unique_ptr can delete its object only where that type is complete. Defaulting it in the
  // class would break every file that includes this header and destroys an App.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Builds the object graph bottom-up: repositories, processors, services, validators,
  // guards, router.
  Status Initialize(const config::Config& cfg);
  // Serves on ":port" until SIGINT or SIGTERM, then shuts down gracefully within 30 seconds.
  // SIGINT and SIGTERM must be blocked in every thread before it is called. When the requests
  // still running outlast the 30 seconds, it fails and leaves them running: the caller then
  // ends the process (logger::ProcessFatal), and destroying the App ends it too.
  Status Start(const std::string& port);
  // The engine with the middleware and route table Start serves (for in-process use).
  std::unique_ptr<http::Engine> NewEngine() const { return router_->Init(); }

 private:
  // Borrowed, and bound for the App's whole life since a reference cannot be reseated. As it is
  // not owned, destroying the App leaves the database to its owner.
  db::Database& db_;
  // Borrowed as well, but a pointer because there is no configuration yet when the App is
  // constructed. The App never frees it, so the object it points to must outlive its last use
  // here.
  const config::Config* config_ = nullptr;
  // The reports' statements: the replica while it keeps up, else the primary.
  std::unique_ptr<db::ReportReads> report_reads_;
  // Null when the object store could not be set up at start; uploads are then refused.
  std::unique_ptr<client::FileClient> file_client_;
  // The lowest of the four bundles, declared before the others so that it is destroyed after them.
  // Moving it below a bundle that uses it would leave that bundle with dangling references during
  // teardown.
  std::unique_ptr<Repositories> repositories_;
  // Destroyed after the services and before the repositories, which matches the build order in
  // reverse.
  std::unique_ptr<Processors> processors_;
  // Outlives the validators, guards and router declared below it.
  std::unique_ptr<Services> services_;
  // Filled after the services, as the build order given for Initialize says; keep the declaration
  // order in line with it.
  std::unique_ptr<Validators> validators_;
  // Declared after the bundles, so whatever it borrows from them is still alive while it is being
  // destroyed.
  std::unique_ptr<middleware::AuthMiddleware> auth_middleware_;
  // A handler-layer object, distinct from the idempotency repository in the bundle above; its
  // place after repositories_ makes it go first.
  std::unique_ptr<handler::Idempotency> idempotency_;
  // The last step of the build, and what NewEngine dereferences without a check: calling NewEngine
  // while this is still null is undefined behaviour. It is declared after the objects its routes
  // lead to, so it is destroyed before them.
  std::unique_ptr<router::Router> router_;
  // The engine, the server and its thread, owned here rather than by Start so that requests a
  // forced shutdown leaves running never see them destroyed.
  struct Serving;
  // Must stay the last member. Being destroyed first, the engine and server go while the router,
  // services and repositories that requests reach are all still in place; a member added below it
  // would be destroyed earlier.
  std::unique_ptr<Serving> serving_;
};

// Blocks SIGINT and SIGTERM in the calling thread (and the threads it starts afterwards), so
// that App::Start receives them through its shutdown queue; ignores SIGPIPE.
void PrepareSignals();

}  // namespace korvel::app
