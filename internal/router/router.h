/*
 * Declares the bundle of pointers the routes depend on and the router that turns it into handlers
 * and an engine. The caller fills Dependencies, can ask it for the names still missing, and passes
 * it to NewRouter, whose result builds the engine through Init. The engine's routes refer back to
 * handler objects held by the router, so the router must stay alive, at the same address, for as
 * long as the engine serves.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "internal/handler/analytics_handler.h"
#include "internal/handler/auth_handler.h"
#include "internal/handler/category_handler.h"
#include "internal/handler/customer_handler.h"
#include "internal/handler/file_handler.h"
#include "internal/handler/health_handler.h"
#include "internal/handler/inventory_handler.h"
#include "internal/handler/journal_handler.h"
#include "internal/handler/metrics_handler.h"
#include "internal/handler/order_handler.h"
#include "internal/handler/organization_handler.h"
#include "internal/handler/outlet_handler.h"
#include "internal/handler/outlet_setting_handler.h"
#include "internal/handler/payment_method_handler.h"
#include "internal/handler/product_handler.h"
#include "internal/handler/product_variant_handler.h"
#include "internal/handler/register_handler.h"
#include "internal/handler/register_session_handler.h"
#include "internal/handler/sync_handler.h"
#include "internal/handler/user_handler.h"
#include "internal/http/engine.h"
#include "internal/middleware/auth_middleware.h"
#include "internal/middleware/cors.h"
#include "internal/middleware/metrics.h"
#include "internal/service/auth_service.h"
#include "internal/service/user_service.h"
#include "internal/validator/user_validator.h"

namespace korvel::router {

// What the route table needs from the object graph: services, validators and guards. The
// pointers are owned by App and outlive the router.
struct Dependencies {
  // Supplies the metrics switch, the CORS settings and the server addresses of the API document;
  // when null, metrics and CORS are off and the address list is empty.
  const config::Config* config = nullptr;
  // The pool, for readiness and its metrics; none leaves /ready out.
  db::Database* database = nullptr;
  // The reports' executor, for its metrics; optional.
  const db::ReportReads* report_reads = nullptr;
  // The token and role guards for the route groups.
  const middleware::AuthMiddleware* auth = nullptr;
  // Enough by itself for the sign-in routes, which use no validator and no group guard.
  const service::AuthService* auth_service = nullptr;
  const service::UserService* user_service = nullptr;
  const validator::UserValidator* user_validator = nullptr;
  const service::CategoryService* category_service = nullptr;
  const validator::CategoryValidator* category_validator = nullptr;
  const service::ProductService* product_service = nullptr;
  const validator::ProductValidator* product_validator = nullptr;
  const service::ProductVariantService* product_variant_service = nullptr;
  const validator::ProductVariantValidator* product_variant_validator = nullptr;
  const service::PaymentMethodService* payment_method_service = nullptr;
  const validator::PaymentMethodValidator* payment_method_validator = nullptr;
  const service::CustomerService* customer_service = nullptr;
  const validator::CustomerValidator* customer_validator = nullptr;
  // Has no validator beside it, so this pointer alone decides whether its handler is made.
  const service::OutletSettingService* outlet_setting_service = nullptr;
  const service::OrganizationService* organization_service = nullptr;
  const validator::OrganizationValidator* organization_validator = nullptr;
  const service::OutletService* outlet_service = nullptr;
  const validator::OutletValidator* outlet_validator = nullptr;
  const service::InventoryService* inventory_service = nullptr;
  const validator::InventoryValidator* inventory_validator = nullptr;
  const service::FileService* file_service = nullptr;
  const validator::FileValidator* file_validator = nullptr;
  const service::AnalyticsService* analytics_service = nullptr;
  const service::OrderService* order_service = nullptr;
  const validator::OrderValidator* order_validator = nullptr;
  // Shared by order creation, payment, voids and refunds through the order handler, which is not
  // made without it.
  const handler::Idempotency* idempotency = nullptr;
  // The register routes are installed as one block with the session routes, so a null in any of
  // these four pointers removes both.
  const service::RegisterService* register_service = nullptr;
  const validator::RegisterValidator* register_validator = nullptr;
  const service::RegisterSessionService* register_session_service = nullptr;
  const validator::RegisterSessionValidator* register_session_validator = nullptr;
  const service::JournalService* journal_service = nullptr;
  const validator::JournalValidator* journal_validator = nullptr;
  const service::SyncService* sync_service = nullptr;
  const validator::SyncValidator* sync_validator = nullptr;

  // The names of the members left null. The service refuses to start with any: a missing one
  // would otherwise leave its route group unregistered, answering 404.
  std::vector<std::string> Missing() const;
};

// Holds one handler object per domain and builds the engine with the global middleware and
// the route table.
class Router {
 public:
  // Copies the pointers and makes the handlers at once; changing the caller's struct afterwards
  // has no effect.
  explicit Router(Dependencies deps);
  // The engine ready to serve.
  std::unique_ptr<http::Engine> Init() const;

 private:
  // Adds the route groups whose handlers exist. It stores references to those handlers in the
  // engine.
  void InstallRoutes(http::Engine& engine) const;

  // Kept after construction because Init reads the configuration and InstallRoutes takes the
  // guards from it.
  Dependencies deps_;
  // Held by value and built without dependencies, so the liveness route is installed in every
  // setup.
  handler::HealthHandler health_;
  std::unique_ptr<handler::AuthHandler> auth_;
  std::unique_ptr<handler::UserHandler> user_;
  std::unique_ptr<handler::CategoryHandler> category_;
  std::unique_ptr<handler::ProductHandler> product_;
  std::unique_ptr<handler::ProductVariantHandler> product_variant_;
  std::unique_ptr<handler::PaymentMethodHandler> payment_method_;
  std::unique_ptr<handler::CustomerHandler> customer_;
  std::unique_ptr<handler::OutletSettingHandlerImpl> outlet_setting_;
  std::unique_ptr<handler::OrganizationHandler> organization_;
  std::unique_ptr<handler::OutletHandler> outlet_;
  std::unique_ptr<handler::InventoryHandler> inventory_;
  std::unique_ptr<handler::ReadinessHandler> readiness_;
  // Shared with the middleware in the engine. It is declared before metrics_, so the handler built
  // on it is destroyed first.
  std::shared_ptr<middleware::HttpMetrics> http_metrics_;
  std::unique_ptr<handler::MetricsHandler> metrics_;
  // Null unless the configuration enables CORS, in which case Init adds its middleware.
  std::unique_ptr<middleware::Cors> cors_;
  // Allocated empty up front so that the document route can hold it before Init writes the text.
  std::shared_ptr<std::string> api_document_ = std::make_shared<std::string>();
  // Handed to the file handler, so it is declared before file_ and outlives it.
  util::ResponseTransformer transformer_;
  std::unique_ptr<handler::FileHandler> file_;
  std::unique_ptr<handler::AnalyticsHandler> analytics_;
  std::unique_ptr<handler::OrderHandler> order_;
  std::unique_ptr<handler::RegisterHandler> register_;
  std::unique_ptr<handler::RegisterSessionHandler> register_session_;
  std::unique_ptr<handler::JournalHandler> journal_;
  std::unique_ptr<handler::SyncHandler> sync_;
};

// Returns a heap object, so passing ownership on does not move the router that the routes point
// into.
std::unique_ptr<Router> NewRouter(Dependencies deps);

}  // namespace korvel::router
