/*
 * Turns the set of dependency pointers into handler objects and then into a serving engine. The
 * constructor makes a handler when everything it needs is present, and InstallRoutes later reads a
 * null handler as a route group to leave out. Init stacks the global middleware, installs the
 * routes, and only then renders the API document from the filled engine. The document string is
 * shared with the route that serves it, so that route can be installed before the text exists.
 * Metrics and CORS are optional and depend on the configuration.
 */
#include "internal/router/router.h"

#include "internal/middleware/middleware.h"
#include "internal/router/openapi.h"

namespace korvel::router {

// Walks a table of names and pointers and returns the names whose pointer is null, in table order.
// A new required dependency has to be added here as well as to the struct, or its absence goes
// unreported. The optional report_reads is not listed.
std::vector<std::string> Dependencies::Missing() const {
  // Pointers of unrelated types fit one array because each converts to const void*; they are only
  // compared with null, not dereferenced.
  const std::pair<const char*, const void*> members[] = {
      {"config", config},
      {"auth", auth},
      {"auth_service", auth_service},
      {"user_service", user_service},
      {"user_validator", user_validator},
      {"category_service", category_service},
      {"category_validator", category_validator},
      {"product_service", product_service},
      {"product_validator", product_validator},
      {"product_variant_service", product_variant_service},
      {"product_variant_validator", product_variant_validator},
      {"payment_method_service", payment_method_service},
      {"payment_method_validator", payment_method_validator},
      {"customer_service", customer_service},
      {"customer_validator", customer_validator},
      {"outlet_setting_service", outlet_setting_service},
      {"organization_service", organization_service},
      {"organization_validator", organization_validator},
      {"outlet_service", outlet_service},
      {"outlet_validator", outlet_validator},
      {"inventory_service", inventory_service},
      {"inventory_validator", inventory_validator},
      {"database", database},
      {"file_service", file_service},
      {"file_validator", file_validator},
      {"analytics_service", analytics_service},
      {"order_service", order_service},
      {"order_validator", order_validator},
      {"idempotency", idempotency},
      {"register_service", register_service},
      {"register_validator", register_validator},
      {"register_session_service", register_session_service},
      {"register_session_validator", register_session_validator},
      {"journal_service", journal_service},
      {"journal_validator", journal_validator},
      {"sync_service", sync_service},
      {"sync_validator", sync_validator},
  };
  std::vector<std::string> missing;
  for (const auto& [name, pointer] : members) {
    if (pointer == nullptr) missing.emplace_back(name);
  }
  return missing;
}

// Each handler is made only if all the pointers it needs are set, since they are dereferenced on
// the spot. One missing validator therefore disables its whole domain, even if the service is
// there.
Router::Router(Dependencies deps) : deps_(deps) {
  if (deps_.auth_service != nullptr) {
    auth_ = std::make_unique<handler::AuthHandler>(*deps_.auth_service);
  }
  if (deps_.user_service != nullptr && deps_.user_validator != nullptr) {
    user_ = std::make_unique<handler::UserHandler>(*deps_.user_service, *deps_.user_validator);
  }
  if (deps_.category_service != nullptr && deps_.category_validator != nullptr) {
    category_ = std::make_unique<handler::CategoryHandler>(*deps_.category_service,
                                                           *deps_.category_validator);
  }
  if (deps_.product_service != nullptr && deps_.product_validator != nullptr) {
    product_ =
        std::make_unique<handler::ProductHandler>(*deps_.product_service, *deps_.product_validator);
  }
  if (deps_.product_variant_service != nullptr && deps_.product_variant_validator != nullptr) {
    product_variant_ = std::make_unique<handler::ProductVariantHandler>(
        *deps_.product_variant_service, *deps_.product_variant_validator);
  }
  if (deps_.payment_method_service != nullptr && deps_.payment_method_validator != nullptr) {
    payment_method_ = std::make_unique<handler::PaymentMethodHandler>(
        *deps_.payment_method_service, *deps_.payment_method_validator);
  }
  if (deps_.customer_service != nullptr && deps_.customer_validator != nullptr) {
    customer_ = std::make_unique<handler::CustomerHandler>(*deps_.customer_service,
                                                           *deps_.customer_validator);
  }
  if (deps_.outlet_setting_service != nullptr) {
    outlet_setting_ =
        std::make_unique<handler::OutletSettingHandlerImpl>(*deps_.outlet_setting_service);
  }
  if (deps_.organization_service != nullptr && deps_.organization_validator != nullptr) {
    organization_ = std::make_unique<handler::OrganizationHandler>(*deps_.organization_service,
                                                                   *deps_.organization_validator);
  }
  if (deps_.outlet_service != nullptr && deps_.outlet_validator != nullptr) {
    outlet_ =
        std::make_unique<handler::OutletHandler>(*deps_.outlet_service, *deps_.outlet_validator);
  }
  if (deps_.inventory_service != nullptr && deps_.inventory_validator != nullptr) {
    inventory_ = std::make_unique<handler::InventoryHandler>(*deps_.inventory_service,
                                                             *deps_.inventory_validator);
  }
  if (deps_.database != nullptr) {
    // The callback captures a copy of the pointer instead of this, so it depends on the database
    // outliving it and not on the router.
    db::Database* database = deps_.database;
    readiness_ = std::make_unique<handler::ReadinessHandler>(
        [database](std::chrono::milliseconds budget) { return database->Probe(budget); });
  }
  // The flag sits in the configuration, so without a configuration there are no metrics, no
  // middleware for them and no /metrics route.
  if (deps_.config != nullptr && deps_.config->server.metrics_enabled) {
    http_metrics_ = std::make_shared<middleware::HttpMetrics>();
    // An empty function stands for a source that is not there: without a database the handler gets
    // an empty pool callback, and report_reads below follows the same pattern.
    handler::MetricsHandler::PoolStats pool;
    if (deps_.database != nullptr) {
      db::Database* database = deps_.database;
      pool = [database] { return database->GetStats(); };
    }
    handler::MetricsHandler::ReportReadStats report_reads;
    if (deps_.report_reads != nullptr) {
      const db::ReportReads* reads = deps_.report_reads;
      report_reads = [reads] { return reads->GetStats(); };
    }
    // The metrics object must exist before this line because it is dereferenced here; the
    // middleware added in Init uses the same object, so what it records is what the handler
    // reports.
    metrics_ = std::make_unique<handler::MetricsHandler>(*http_metrics_, std::move(pool),
                                                         std::move(report_reads));
  }
  if (deps_.config != nullptr) {
    cors_ = std::make_unique<middleware::Cors>(deps_.config->server.cors_allowed_origins,
                                               deps_.config->server.cors_allow_credentials);
    // Dropping a disabled object lets Init decide by the pointer alone.
    if (!cors_->Enabled()) cors_.reset();
  }
  if (deps_.file_service != nullptr && deps_.file_validator != nullptr) {
    file_ = std::make_unique<handler::FileHandler>(*deps_.file_service, *deps_.file_validator,
                                                   transformer_);
  }
  if (deps_.analytics_service != nullptr) {
    analytics_ = std::make_unique<handler::AnalyticsHandler>(*deps_.analytics_service);
  }
  // Orders need the idempotency helper besides the service and validator; without it the order and
  // payment routes are both left out.
  if (deps_.order_service != nullptr && deps_.order_validator != nullptr &&
      deps_.idempotency != nullptr) {
    order_ = std::make_unique<handler::OrderHandler>(*deps_.order_service, *deps_.order_validator,
                                                     *deps_.idempotency);
  }
  if (deps_.register_service != nullptr && deps_.register_validator != nullptr) {
    register_ = std::make_unique<handler::RegisterHandler>(*deps_.register_service,
                                                           *deps_.register_validator);
  }
  if (deps_.register_session_service != nullptr && deps_.register_session_validator != nullptr) {
    register_session_ = std::make_unique<handler::RegisterSessionHandler>(
        *deps_.register_session_service, *deps_.register_session_validator);
  }
  if (deps_.journal_service != nullptr && deps_.journal_validator != nullptr) {
    journal_ =
        std::make_unique<handler::JournalHandler>(*deps_.journal_service, *deps_.journal_validator);
  }
  if (deps_.sync_service != nullptr && deps_.sync_validator != nullptr) {
    sync_ = handler::NewSyncHandler(*deps_.sync_service, *deps_.sync_validator);
  }
}

std::unique_ptr<Router> NewRouter(Dependencies deps) { return std::make_unique<Router>(deps); }

// Although const, this writes the document through api_document_, whose target is not const.
// Engines built by the same router share that string, so a second call rewrites what the first
// engine serves and must not run while it is serving.
std::unique_ptr<http::Engine> Router::Init() const {
  auto engine = std::make_unique<http::Engine>();
  // Outermost, so that it times and counts everything below, crashes included.
  if (http_metrics_) engine->Use(middleware::HttpMetrics::Middleware(http_metrics_));
  // Middleware added earlier wraps what is added later, so moving one of these lines changes which
  // layers surround it.
  engine->Use(middleware::JsonAPI);
  engine->Use(middleware::CorrelationID);
  engine->Use(middleware::Recover);
  engine->Use(middleware::HTTPStatLogger);
  engine->Use(middleware::PopulateContext);
  engine->Use(middleware::DatabaseAvailability);
  // Last, so that preflights get a correlation id and a log line like any request.
  if (cors_) engine->Use(cors_->Middleware());
  // The routes must be in place before the document is built and before the metrics are attached,
  // since both are given the engine's complete table.
  InstallRoutes(*engine);
  // The document is made once, from the complete route table, and served as it is.
  std::vector<std::string> servers;
  if (deps_.config != nullptr) {
    // The configured addresses go in as common_url, then local_url; without a configuration the
    // list stays empty.
    servers = {deps_.config->server.common_url, deps_.config->server.local_url};
  }
  *api_document_ = BuildApiDocument(*engine, servers).dump();
  if (http_metrics_) http_metrics_->Attach(*engine);
  return engine;
}

}  // namespace korvel::router
