#include "internal/router/router.h"

#include "internal/middleware/middleware.h"
#include "internal/router/openapi.h"

namespace korvel::router {

namespace {
constexpr size_t kUploadBodyLimit = 12 << 20;  // 12 MiB

// Binds a handler object's member function as a route handler.
template <class H>
http::HandlerFunc Bind(const H& handler, void (H::*method)(http::Request&, http::Response&) const) {
  return
      [&handler, method](http::Request& req, http::Response& res) { (handler.*method)(req, res); };
}

// ---- API document entries ----
using http::Access;
using http::QueryParam;
using http::ReplyShape;
using http::RouteDoc;

const std::vector<std::string> kStaff{"admin", "manager"};
const std::vector<std::string> kSuperAdmin{"superadmin"};

// "page:integer limit:integer search": query keys with their JSON type (text when none).
std::vector<QueryParam> Query(std::string_view fields) {
  std::vector<QueryParam> out;
  size_t pos = 0;
  while (pos < fields.size()) {
    size_t end = fields.find(' ', pos);
    if (end == std::string_view::npos) end = fields.size();
    std::string_view item = fields.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    QueryParam q;
    size_t colon = item.find(':');
    q.name = std::string(item.substr(0, colon));
    if (colon != std::string_view::npos) q.type = std::string(item.substr(colon + 1));
    out.push_back(std::move(q));
  }
  return out;
}

RouteDoc Roles(const std::vector<std::string>& roles, std::string summary, std::string reply,
               std::string body = "", std::vector<QueryParam> query = {}) {
  RouteDoc doc;
  doc.summary = std::move(summary);
  doc.access = Access::kRoles;
  doc.roles = roles;
  doc.reply = std::move(reply);
  doc.body = std::move(body);
  doc.query = std::move(query);
  return doc;
}
RouteDoc Staff(std::string summary, std::string reply, std::string body = "",
               std::vector<QueryParam> query = {}) {
  return Roles(kStaff, std::move(summary), std::move(reply), std::move(body), std::move(query));
}
RouteDoc AnyUser(std::string summary, std::string reply, std::string body = "") {
  RouteDoc doc = Staff(std::move(summary), std::move(reply), std::move(body));
  doc.access = Access::kToken;
  doc.roles.clear();
  return doc;
}
RouteDoc Public(std::string summary, std::string reply, std::string body = "") {
  RouteDoc doc = AnyUser(std::move(summary), std::move(reply), std::move(body));
  doc.access = Access::kPublic;
  return doc;
}
// The reply is the bare record, SuccessResponse or ErrorResponse instead of the envelope.
RouteDoc Direct(RouteDoc doc, int status = 200) {
  doc.shape = ReplyShape::kDirect;
  doc.status = status;
  return doc;
}
RouteDoc OwnToken(std::string summary, std::string reply) {
  RouteDoc doc = Direct(Public(std::move(summary), std::move(reply)));
  doc.access = Access::kOwnToken;
  return doc;
}
RouteDoc Raw(std::string summary, std::string reply,
             std::string content_type = "application/json") {
  RouteDoc doc = Public(std::move(summary), std::move(reply));
  doc.shape = ReplyShape::kRaw;
  doc.content_type = std::move(content_type);
  return doc;
}

// The reply is {success, message, data} instead of the envelope.
RouteDoc Transformer(RouteDoc doc) {
  doc.shape = ReplyShape::kTransformer;
  return doc;
}
// Error envelopes with statuses of their own beyond 400 and 500.
RouteDoc Refusing(RouteDoc doc, std::vector<std::pair<int, std::string>> refusals) {
  doc.refusals = std::move(refusals);
  return doc;
}
// The body is a multipart form instead of JSON.
RouteDoc Upload(RouteDoc doc) {
  doc.body_content_type = "multipart/form-data";
  return doc;
}

}  // namespace

std::vector<std::string> Dependencies::Missing() const {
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
      {"journal_service", journal_service},
      {"journal_validator", journal_validator},
  };
  std::vector<std::string> missing;
  for (const auto& [name, pointer] : members) {
    if (pointer == nullptr) missing.emplace_back(name);
  }
  return missing;
}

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
    db::Database* database = deps_.database;
    readiness_ = std::make_unique<handler::ReadinessHandler>(
        [database](std::chrono::milliseconds budget) { return database->Probe(budget); });
  }
  if (deps_.config != nullptr && deps_.config->server.metrics_enabled) {
    http_metrics_ = std::make_shared<middleware::HttpMetrics>();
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
    metrics_ = std::make_unique<handler::MetricsHandler>(*http_metrics_, std::move(pool),
                                                         std::move(report_reads));
  }
  if (deps_.config != nullptr) {
    cors_ = std::make_unique<middleware::Cors>(deps_.config->server.cors_allowed_origins);
    if (!cors_->Enabled()) cors_.reset();
  }
  if (deps_.file_service != nullptr && deps_.file_validator != nullptr) {
    file_ = std::make_unique<handler::FileHandler>(*deps_.file_service, *deps_.file_validator,
                                                   transformer_);
  }
  if (deps_.analytics_service != nullptr) {
    analytics_ = std::make_unique<handler::AnalyticsHandler>(*deps_.analytics_service);
  }
  if (deps_.order_service != nullptr && deps_.order_validator != nullptr &&
      deps_.idempotency != nullptr) {
    order_ = std::make_unique<handler::OrderHandler>(*deps_.order_service, *deps_.order_validator,
                                                     *deps_.idempotency);
  }
  if (deps_.journal_service != nullptr && deps_.journal_validator != nullptr) {
    journal_ =
        std::make_unique<handler::JournalHandler>(*deps_.journal_service, *deps_.journal_validator);
  }
}

std::unique_ptr<Router> NewRouter(Dependencies deps) { return std::make_unique<Router>(deps); }

std::unique_ptr<http::Engine> Router::Init() const {
  auto engine = std::make_unique<http::Engine>();
  // Outermost, so that it times and counts everything below, crashes included.
  if (http_metrics_) engine->Use(middleware::HttpMetrics::Middleware(http_metrics_));
  engine->Use(middleware::JsonAPI);
  engine->Use(middleware::CorrelationID);
  engine->Use(middleware::Recover);
  engine->Use(middleware::HTTPStatLogger);
  engine->Use(middleware::PopulateContext);
  engine->Use(middleware::DatabaseAvailability);
  // Last, so that preflights get a correlation id and a log line like any request.
  if (cors_) engine->Use(cors_->Middleware());
  InstallRoutes(*engine);
  // The document is made once, from the complete route table, and served as it is.
  *api_document_ = BuildApiDocument(*engine).dump();
  if (http_metrics_) http_metrics_->Attach(*engine);
  return engine;
}

void Router::InstallRoutes(http::Engine& engine) const {
  http::RouteGroup root = engine.Group("");
  root.GET("/health", Bind(health_, &handler::HealthHandler::HealthCheck))
      .Doc(Raw("Liveness: the process serves", "Health"))
      .NonBlocking();
  if (readiness_) {
    root.GET("/ready", Bind(*readiness_, &handler::ReadinessHandler::Ready))
        .Doc(Raw("Readiness: the database answers within a second (else 503)", "Readiness"));
  }
  if (metrics_) {
    root.GET("/metrics", Bind(*metrics_, &handler::MetricsHandler::Metrics))
        .Doc(Raw("Request, pool and process metrics (Prometheus text format)", "", "text/plain"));
  }

  http::RouteGroup api = engine.Group("/api/v1");
  std::shared_ptr<const std::string> document = api_document_;
  api.GET("/openapi.json",
          [document](http::Request&, http::Response& res) { res.Write(200, *document); })
      .Doc(Raw("This API document (OpenAPI 3.1)", ""))
      .NonBlocking();

  if (auth_) {
    http::RouteGroup auth = api.Group("/auth");
    auth.POST("/login", Bind(*auth_, &handler::AuthHandler::Login))
        .Doc(Public("Sign in with e-mail and password", "LoginResponse", "LoginRequest"));
    auth.POST("/logout", Bind(*auth_, &handler::AuthHandler::Logout))
        .Doc(OwnToken("Sign out", "SuccessResponse"));
    auth.POST("/refresh", Bind(*auth_, &handler::AuthHandler::RefreshToken))
        .Doc(OwnToken("Issue a fresh token for a valid one", "LoginResponse"));
    auth.GET("/validate", Bind(*auth_, &handler::AuthHandler::ValidateToken))
        .Doc(OwnToken("Check a token and return its user", "UserResponse"));
    auth.GET("/profile", Bind(*auth_, &handler::AuthHandler::GetProfile))
        .Doc(OwnToken("The signed-in user", "UserResponse"));
  }

  if (user_ && deps_.auth != nullptr) {
    // Staff management needs admin or manager; changing a password needs only a valid token.
    http::RouteGroup users =
        api.Group("/users", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    users.POST("", Bind(*user_, &handler::UserHandler::CreateUser))
        .Doc(Direct(Staff("Create a staff user", "UserResponse", "CreateUserRequest"), 201));
    users.GET("", Bind(*user_, &handler::UserHandler::ListUsers))
        .Doc(Staff("List the organization's users", "ListUsersResponse", "",
                   Query("page:integer limit:integer role outlet_id is_active:boolean")));
    users.GET("/:id", Bind(*user_, &handler::UserHandler::GetUser))
        .Doc(Direct(Staff("Get a user", "UserResponse")));
    users.PUT("/:id", Bind(*user_, &handler::UserHandler::UpdateUser))
        .Doc(Direct(Staff("Update a user", "UserResponse", "UpdateUserRequest")));
    users.DELETE("/:id", Bind(*user_, &handler::UserHandler::DeleteUser))
        .Doc(Direct(Staff("Delete a user", "SuccessResponse")));
    users.PUT("/:id/activate", Bind(*user_, &handler::UserHandler::ActivateUser))
        .Doc(Direct(Staff("Activate a user", "SuccessResponse")));
    users.PUT("/:id/deactivate", Bind(*user_, &handler::UserHandler::DeactivateUser))
        .Doc(Direct(Staff("Deactivate a user", "SuccessResponse")));
    http::RouteGroup password = api.Group("/users", {deps_.auth->RequireAuth()});
    password.PUT("/:id/password", Bind(*user_, &handler::UserHandler::ChangePassword))
        .Doc(Direct(AnyUser("Change a password", "SuccessResponse", "ChangePasswordRequest")));
  }
  if (category_ && deps_.auth != nullptr) {
    http::RouteGroup categories =
        api.Group("/categories", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    categories.POST("", Bind(*category_, &handler::CategoryHandler::CreateCategory))
        .Doc(Staff("Create a category", "CategoryResponse", "CreateCategoryRequest"));
    categories.GET("", Bind(*category_, &handler::CategoryHandler::ListCategories))
        .Doc(Staff("List categories", "ListCategoriesResponse", "",
                   Query("page:integer limit:integer search business_type")));
    categories.GET("/:id", Bind(*category_, &handler::CategoryHandler::GetCategory))
        .Doc(Staff("Get a category", "CategoryResponse"));
    categories.PUT("/:id", Bind(*category_, &handler::CategoryHandler::UpdateCategory))
        .Doc(Staff("Update a category", "CategoryResponse", "UpdateCategoryRequest"));
    categories.DELETE("/:id", Bind(*category_, &handler::CategoryHandler::DeleteCategory))
        .Doc(Staff("Delete a category without products", "MessageData"));
  }

  if (product_ && deps_.auth != nullptr) {
    http::RouteGroup products =
        api.Group("/products", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    products.POST("", Bind(*product_, &handler::ProductHandler::CreateProduct))
        .Doc(Staff("Create a product with its variants and stock", "ProductResponse",
                   "CreateProductRequest"));
    products.GET("", Bind(*product_, &handler::ProductHandler::ListProducts))
        .Doc(Staff("List products", "ListProductsResponse", "",
                   Query("page:integer limit:integer search business_type category_id "
                         "is_active:boolean min_price:number max_price:number")));
    products.GET("/:id", Bind(*product_, &handler::ProductHandler::GetProduct))
        .Doc(Staff("Get a product", "ProductResponse"));
    products.PUT("/:id", Bind(*product_, &handler::ProductHandler::UpdateProduct))
        .Doc(Staff("Update a product", "ProductResponse", "UpdateProductRequest"));
    products.DELETE("/:id", Bind(*product_, &handler::ProductHandler::DeleteProduct))
        .Doc(Staff("Delete a product", "MessageData"));
  }
  if (product_variant_ && deps_.auth != nullptr) {
    using handler::ProductVariantHandler;
    http::RouteGroup variants = api.Group(
        "/products/:id/variants", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    const std::pair<int, std::string> missing{404, "The product or the variant is missing"};
    const std::pair<int, std::string> taken{409, "The product has a variant of that name"};
    const std::pair<int, std::string> refused{422, "A rule refused the body"};
    variants.GET("", Bind(*product_variant_, &ProductVariantHandler::ListProductVariants))
        .Doc(Refusing(Staff("List a product's variants", "ProductVariantList"),
                      {{404, "The product is missing"}}));
    variants.POST("", Bind(*product_variant_, &ProductVariantHandler::CreateProductVariant))
        .Doc(Refusing(Staff("Add a variant to a product", "ProductVariantResponse",
                            "CreateProductVariantRequest"),
                      {{404, "The product is missing"}, taken, refused}));
    variants
        .PUT("/:variant_id", Bind(*product_variant_, &ProductVariantHandler::UpdateProductVariant))
        .Doc(Refusing(Staff("Update a variant of a product", "ProductVariantResponse",
                            "UpdateProductVariantRequest"),
                      {missing, taken, refused}));
    variants
        .DELETE("/:variant_id",
                Bind(*product_variant_, &ProductVariantHandler::DeleteProductVariant))
        .Doc(Refusing(Staff("Delete a variant of a product", "MessageData"), {missing}));
  }
  if (payment_method_ && deps_.auth != nullptr) {
    using handler::PaymentMethodHandler;
    http::RouteGroup methods = api.Group(
        "/payment-methods", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    methods.POST("", Bind(*payment_method_, &PaymentMethodHandler::CreatePaymentMethod))
        .Doc(Staff("Create a payment method", "PaymentMethodResponse",
                   "CreatePaymentMethodRequest"));
    methods.GET("", Bind(*payment_method_, &PaymentMethodHandler::ListPaymentMethods))
        .Doc(Staff(
            "List payment methods", "ListPaymentMethodsResponse", "",
            Query("page:integer limit:integer organization_id type is_active:boolean search")));
    methods.GET("/:id", Bind(*payment_method_, &PaymentMethodHandler::GetPaymentMethod))
        .Doc(Staff("Get a payment method", "PaymentMethodResponse"));
    methods.PUT("/:id", Bind(*payment_method_, &PaymentMethodHandler::UpdatePaymentMethod))
        .Doc(Staff("Update a payment method", "PaymentMethodResponse",
                   "UpdatePaymentMethodRequest"));
    methods.DELETE("/:id", Bind(*payment_method_, &PaymentMethodHandler::DeletePaymentMethod))
        .Doc(Staff("Delete a payment method", "MessageData"));
    methods
        .GET("/organization/:organization_id/active",
             Bind(*payment_method_, &PaymentMethodHandler::GetActivePaymentMethodsByOrganization))
        .Doc(Staff("Active payment methods of an organization", "PaymentMethodList"));
  }

  if (customer_ && deps_.auth != nullptr) {
    using handler::CustomerHandler;
    // The fixed segments "default" and "set-default" take precedence over ":id".
    http::RouteGroup customers =
        api.Group("/customers", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    customers.POST("", Bind(*customer_, &CustomerHandler::CreateCustomer))
        .Doc(Staff("Create a customer", "CustomerResponse", "CreateCustomerRequest"));
    customers.GET("", Bind(*customer_, &CustomerHandler::ListCustomers))
        .Doc(Staff("List customers", "PaginatedCustomerResponse", "",
                   Query("page:integer limit:integer search is_active:boolean is_default:boolean "
                         "sort_by sort_order")));
    customers.POST("/set-default", Bind(*customer_, &CustomerHandler::SetDefaultCustomer))
        .Doc(Staff("Make a customer the default one", "CustomerResponse",
                   "SetDefaultCustomerRequest"));
    customers.GET("/default", Bind(*customer_, &CustomerHandler::GetDefaultCustomer))
        .Doc(Staff("The default (walk-in) customer", "CustomerResponse"));
    customers.GET("/:id", Bind(*customer_, &CustomerHandler::GetCustomer))
        .Doc(Staff("Get a customer", "CustomerResponse"));
    customers.PUT("/:id", Bind(*customer_, &CustomerHandler::UpdateCustomer))
        .Doc(Staff("Update a customer", "CustomerResponse", "UpdateCustomerRequest"));
    customers.DELETE("/:id", Bind(*customer_, &CustomerHandler::DeleteCustomer))
        .Doc(Staff("Delete a customer", "MessageData"));
  }

  if (outlet_setting_ && deps_.auth != nullptr) {
    using handler::OutletSettingHandlerImpl;
    http::RouteGroup printer =
        api.Group("/outlets/printer-setting",
                  {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    printer
        .GET("/:outlet_id", Bind(*outlet_setting_, &OutletSettingHandlerImpl::GetPrinterSettings))
        .Doc(Direct(Staff("Receipt-printer settings of an outlet", "PrinterSettingsReply")));
    printer
        .PUT("/:outlet_id",
             Bind(*outlet_setting_, &OutletSettingHandlerImpl::UpdatePrinterSettings))
        .Doc(Direct(Staff("Update the receipt-printer settings of an outlet",
                          "PrinterSettingsReply", "UpdatePrinterSettingsRequest")));
  }
  if (organization_ && deps_.auth != nullptr) {
    using handler::OrganizationHandler;
    // Onboarding is open to anyone; everything else on the path is for the super administrator.
    http::RouteGroup onboarding = api.Group("/organizations");
    onboarding.POST("", Bind(*organization_, &OrganizationHandler::CreateOrganization))
        .Doc(Public("Onboard an organization with its first admin and outlet",
                    "CreateOrganizationResponse", "CreateOrganizationRequest"));
    http::RouteGroup organizations =
        api.Group("/organizations", {deps_.auth->RequireAuth(), deps_.auth->RequireSuperAdmin()});
    organizations.GET("", Bind(*organization_, &OrganizationHandler::ListOrganizations))
        .Doc(Roles(kSuperAdmin, "List organizations", "ListOrganizationsResponse", "",
                   Query("page:integer limit:integer search plan_type")));
    organizations.GET("/:id", Bind(*organization_, &OrganizationHandler::GetOrganization))
        .Doc(Roles(kSuperAdmin, "Get an organization", "OrganizationResponse"));
    organizations.PUT("/:id", Bind(*organization_, &OrganizationHandler::UpdateOrganization))
        .Doc(Roles(kSuperAdmin, "Update an organization", "OrganizationResponse",
                   "UpdateOrganizationRequest"));
    organizations.DELETE("/:id", Bind(*organization_, &OrganizationHandler::DeleteOrganization))
        .Doc(Roles(kSuperAdmin, "Delete an organization", "MessageData"));
  }

  if (outlet_ && deps_.auth != nullptr) {
    using handler::OutletHandler;
    http::RouteGroup outlets =
        api.Group("/outlets", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    outlets.GET("/list", Bind(*outlet_, &OutletHandler::ListOutlets))
        .Doc(Staff("List outlets", "ListOutletsResponse", "",
                   Query("page:integer limit:integer search business_type is_active:boolean")));
    outlets.GET("/:id", Bind(*outlet_, &OutletHandler::GetOutlet))
        .Doc(Staff("Get an outlet", "OutletResponse"));
    outlets.PUT("/:id", Bind(*outlet_, &OutletHandler::UpdateOutlet))
        .Doc(Staff("Update an outlet", "OutletResponse", "UpdateOutletRequest"));
  }

  if (inventory_ && deps_.auth != nullptr) {
    using handler::InventoryHandler;
    // The fixed segments "adjust", "movements", "low-stock" and "zero-stock" come before ":id".
    http::RouteGroup inventory =
        api.Group("/inventory", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    inventory.POST("", Bind(*inventory_, &InventoryHandler::CreateInventory))
        .Doc(Staff("Create a stock record", "InventoryResponse", "CreateInventoryRequest"));
    inventory.GET("", Bind(*inventory_, &InventoryHandler::ListInventory))
        .Doc(Staff("List stock records", "ListInventoryResponse", "",
                   Query("page:integer limit:integer outlet_id product_id category_id "
                         "low_stock_only:boolean zero_stock_only:boolean search")));
    inventory.POST("/adjust", Bind(*inventory_, &InventoryHandler::AdjustInventory))
        .Doc(Staff("Adjust a stock level by a delta", "InventoryResponse",
                   "AdjustInventoryRequest"));
    inventory.GET("/movements", Bind(*inventory_, &InventoryHandler::ListInventoryMovements))
        .Doc(Staff("The stock ledger, newest first", "ListInventoryMovementsResponse", "",
                   Query("page:integer limit:integer outlet_id product_id movement_type "
                         "reference_type search date_from date_to")));
    inventory.GET("/low-stock/:outlet_id", Bind(*inventory_, &InventoryHandler::GetLowStockItems))
        .Doc(Staff("Stock at or below its reorder level", "InventoryList"));
    inventory.GET("/zero-stock/:outlet_id", Bind(*inventory_, &InventoryHandler::GetZeroStockItems))
        .Doc(Staff("Stock that has run out", "InventoryList"));
    inventory.GET("/:id", Bind(*inventory_, &InventoryHandler::GetInventory))
        .Doc(Staff("Get a stock record", "InventoryResponse"));
    inventory.PUT("/:id", Bind(*inventory_, &InventoryHandler::UpdateInventory))
        .Doc(Staff("Update a stock record", "InventoryResponse", "UpdateInventoryRequest"));
    inventory.DELETE("/:id", Bind(*inventory_, &InventoryHandler::DeleteInventory))
        .Doc(Staff("Delete a stock record", "MessageData"));
  }
  if (file_ && deps_.auth != nullptr) {
    using handler::FileHandler;
    // The upload takes a multipart body of up to 12 MiB (a 10 MiB file and its form); every
    // other route keeps the default cap. The fixed segments come before ":id".
    http::RouteGroup files =
        api.Group("/files", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    files.GET("/organization", Bind(*file_, &FileHandler::GetFilesByOrganization))
        .Doc(Transformer(Staff("The organization's files", "ListFilesResponse", "",
                               Query("page:integer limit:integer file_type is_public:boolean"))));
    files.GET("/user", Bind(*file_, &FileHandler::GetFilesByUser))
        .Doc(Transformer(Staff("The caller's own files", "ListFilesResponse", "",
                               Query("page:integer limit:integer file_type is_public:boolean"))));
    files.Handle("POST", "/upload", Bind(*file_, &FileHandler::UploadFile), kUploadBodyLimit)
        .Doc(Transformer(Upload(Staff("Upload a file (at most 10 MiB) to the object store",
                                      "FileResponse", "UploadFileForm"))));
    files.GET("/:id", Bind(*file_, &FileHandler::GetFileByID))
        .Doc(Transformer(Staff("Get a file record", "FileResponse")));
    files.PUT("/:id", Bind(*file_, &FileHandler::UpdateFile))
        .Doc(Transformer(Staff("Update a file record", "FileResponse", "UpdateFileRequest")));
  }

  if (analytics_ && deps_.auth != nullptr) {
    using handler::AnalyticsHandler;
    http::RouteGroup analytics =
        api.Group("/analytics", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    const std::vector<QueryParam> period = Query("outlet_id date_from date_to group_by");
    analytics
        .GET("/payment-methods", Bind(*analytics_, &AnalyticsHandler::GetPaymentMethodAnalytics))
        .Doc(Staff("Takings per payment method", "PaymentMethodAnalyticsResponse", "", period));
    analytics.GET("/sales", Bind(*analytics_, &AnalyticsHandler::GetSalesAnalytics))
        .Doc(Staff("Sales per day, week or month", "SalesAnalyticsResponse", "", period));
    analytics.GET("/products", Bind(*analytics_, &AnalyticsHandler::GetProductAnalytics))
        .Doc(Staff("Best-selling products", "ProductAnalyticsResponse", "",
                   Query("outlet_id date_from date_to limit:integer")));
    analytics.GET("/dashboard", Bind(*analytics_, &AnalyticsHandler::GetDashboardAnalytics))
        .Doc(Staff("Dashboard figures", "DashboardAnalyticsResponse", "",
                   Query("outlet_id date_from date_to")));
    analytics.GET("/profit-loss", Bind(*analytics_, &AnalyticsHandler::GetProfitLossAnalytics))
        .Doc(Staff("Profit and loss", "ProfitLossAnalyticsResponse", "", period));
  }
  if (order_ && deps_.auth != nullptr) {
    using handler::OrderHandler;
    http::RouteGroup orders =
        api.Group("/orders", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    orders.POST("", Bind(*order_, &OrderHandler::CreateOrder))
        .Doc(Staff("Open an order with its lines", "OrderResponse", "CreateOrderRequest"));
    orders.GET("", Bind(*order_, &OrderHandler::ListOrders))
        .Doc(Staff("List orders", "ListOrdersResponse", "",
                   Query("page:integer limit:integer outlet_id user_id customer_id order_type "
                         "status payment_status is_void:boolean is_refund:boolean date_from "
                         "date_to search")));
    orders.GET("/:id", Bind(*order_, &OrderHandler::GetOrderByID))
        .Doc(Staff("Get an order with its lines and payments", "OrderResponse"));
    orders.PUT("/:id", Bind(*order_, &OrderHandler::UpdateOrder))
        .Doc(Staff("Change an order's table, status or discount", "OrderResponse",
                   "UpdateOrderRequest"));
    orders.POST("/:id/add-items", Bind(*order_, &OrderHandler::AddToOrder))
        .Doc(Staff("Add lines to an open order", "AddToOrderResponse", "AddToOrderRequest"));
    orders.PUT("/:id/customer", Bind(*order_, &OrderHandler::SetOrderCustomer))
        .Doc(Staff("Attach a customer to a pending order", "SetOrderCustomerResponse",
                   "SetOrderCustomerRequest"));
    http::RouteGroup payments =
        api.Group("/payments", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    payments.POST("", Bind(*order_, &OrderHandler::CreatePayment))
        .Doc(Staff("Pay an order, in full or split over its lines", "PaymentResponse",
                   "CreatePaymentRequest"));
    payments.POST("/:id/refund", Bind(*order_, &OrderHandler::RefundPayment))
        .Doc(Staff("Refund a payment", "PaymentResponse", "RefundPaymentRequest"));
    orders.POST("/void", Bind(*order_, &OrderHandler::VoidOrder))
        .Doc(Staff("Void an order or some of its lines", "MessageData", "VoidOrderRequest"));
    orders.POST("/:id/refund", Bind(*order_, &OrderHandler::RefundOrder))
        .Doc(Staff("Refund an order by amount or by lines", "", "RefundOrderRequest"));
  }
  if (journal_ && deps_.auth != nullptr) {
    using handler::JournalHandler;
    http::RouteGroup journal =
        api.Group("/journal", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    journal.GET("", Bind(*journal_, &JournalHandler::ListJournal))
        .Doc(Staff("An outlet's sales journal records in seq order", "ListJournalResponse", "",
                   Query("outlet_id from_seq:integer limit:integer")));
    journal.GET("/verify", Bind(*journal_, &JournalHandler::VerifyJournal))
        .Doc(Staff("Recompute an outlet's journal chain", "VerifyJournalResponse", "",
                   Query("outlet_id")));
    RouteDoc csv = Staff("An outlet's journal records of a range of days as CSV", "JournalCsv", "",
                         Query("outlet_id date_from date_to"));
    csv.shape = ReplyShape::kRaw;
    csv.content_type = "text/csv";
    journal.GET("/export", Bind(*journal_, &JournalHandler::ExportJournal)).Doc(csv);
  }
  (void)api;
}

}  // namespace korvel::router
