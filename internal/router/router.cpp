#include "internal/router/router.h"

#include "internal/middleware/middleware.h"

namespace korvel::router {

namespace {
// Binds a handler object's member function as a route handler.
template <class H>
http::HandlerFunc Bind(const H& handler, void (H::*method)(http::Request&, http::Response&) const) {
  return
      [&handler, method](http::Request& req, http::Response& res) { (handler.*method)(req, res); };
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
}

std::unique_ptr<Router> NewRouter(Dependencies deps) { return std::make_unique<Router>(deps); }

std::unique_ptr<http::Engine> Router::Init() const {
  auto engine = std::make_unique<http::Engine>();
  engine->Use(middleware::JsonAPI);
  engine->Use(middleware::CorrelationID);
  engine->Use(middleware::Recover);
  engine->Use(middleware::HTTPStatLogger);
  engine->Use(middleware::PopulateContext);
  InstallRoutes(*engine);
  return engine;
}

void Router::InstallRoutes(http::Engine& engine) const {
  engine.Group("").GET("/health", Bind(health_, &handler::HealthHandler::HealthCheck));

  http::RouteGroup api = engine.Group("/api/v1");

  if (auth_) {
    http::RouteGroup auth = api.Group("/auth");
    auth.POST("/login", Bind(*auth_, &handler::AuthHandler::Login));
    auth.POST("/logout", Bind(*auth_, &handler::AuthHandler::Logout));
    auth.POST("/refresh", Bind(*auth_, &handler::AuthHandler::RefreshToken));
    auth.GET("/validate", Bind(*auth_, &handler::AuthHandler::ValidateToken));
    auth.GET("/profile", Bind(*auth_, &handler::AuthHandler::GetProfile));
  }

  if (user_ && deps_.auth != nullptr) {
    // Staff management needs admin or manager; changing a password needs only a valid token.
    http::RouteGroup users =
        api.Group("/users", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    users.POST("", Bind(*user_, &handler::UserHandler::CreateUser));
    users.GET("", Bind(*user_, &handler::UserHandler::ListUsers));
    users.GET("/:id", Bind(*user_, &handler::UserHandler::GetUser));
    users.PUT("/:id", Bind(*user_, &handler::UserHandler::UpdateUser));
    users.DELETE("/:id", Bind(*user_, &handler::UserHandler::DeleteUser));
    users.PUT("/:id/activate", Bind(*user_, &handler::UserHandler::ActivateUser));
    users.PUT("/:id/deactivate", Bind(*user_, &handler::UserHandler::DeactivateUser));
    http::RouteGroup password = api.Group("/users", {deps_.auth->RequireAuth()});
    password.PUT("/:id/password", Bind(*user_, &handler::UserHandler::ChangePassword));
  }
  if (category_ && deps_.auth != nullptr) {
    http::RouteGroup categories =
        api.Group("/categories", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    categories.POST("", Bind(*category_, &handler::CategoryHandler::CreateCategory));
    categories.GET("", Bind(*category_, &handler::CategoryHandler::ListCategories));
    categories.GET("/:id", Bind(*category_, &handler::CategoryHandler::GetCategory));
    categories.PUT("/:id", Bind(*category_, &handler::CategoryHandler::UpdateCategory));
    categories.DELETE("/:id", Bind(*category_, &handler::CategoryHandler::DeleteCategory));
  }

  if (product_ && deps_.auth != nullptr) {
    http::RouteGroup products =
        api.Group("/products", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    products.POST("", Bind(*product_, &handler::ProductHandler::CreateProduct));
    products.GET("", Bind(*product_, &handler::ProductHandler::ListProducts));
    products.GET("/:id", Bind(*product_, &handler::ProductHandler::GetProduct));
    products.PUT("/:id", Bind(*product_, &handler::ProductHandler::UpdateProduct));
    products.DELETE("/:id", Bind(*product_, &handler::ProductHandler::DeleteProduct));
  }
  if (payment_method_ && deps_.auth != nullptr) {
    using handler::PaymentMethodHandler;
    http::RouteGroup methods = api.Group(
        "/payment-methods", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    methods.POST("", Bind(*payment_method_, &PaymentMethodHandler::CreatePaymentMethod));
    methods.GET("", Bind(*payment_method_, &PaymentMethodHandler::ListPaymentMethods));
    methods.GET("/:id", Bind(*payment_method_, &PaymentMethodHandler::GetPaymentMethod));
    methods.PUT("/:id", Bind(*payment_method_, &PaymentMethodHandler::UpdatePaymentMethod));
    methods.DELETE("/:id", Bind(*payment_method_, &PaymentMethodHandler::DeletePaymentMethod));
    methods.GET(
        "/organization/:organization_id/active",
        Bind(*payment_method_, &PaymentMethodHandler::GetActivePaymentMethodsByOrganization));
  }

  if (customer_ && deps_.auth != nullptr) {
    using handler::CustomerHandler;
    // The fixed segments "default" and "set-default" take precedence over ":id".
    http::RouteGroup customers =
        api.Group("/customers", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    customers.POST("", Bind(*customer_, &CustomerHandler::CreateCustomer));
    customers.GET("", Bind(*customer_, &CustomerHandler::ListCustomers));
    customers.POST("/set-default", Bind(*customer_, &CustomerHandler::SetDefaultCustomer));
    customers.GET("/default", Bind(*customer_, &CustomerHandler::GetDefaultCustomer));
    customers.GET("/:id", Bind(*customer_, &CustomerHandler::GetCustomer));
    customers.PUT("/:id", Bind(*customer_, &CustomerHandler::UpdateCustomer));
    customers.DELETE("/:id", Bind(*customer_, &CustomerHandler::DeleteCustomer));
  }

  if (outlet_setting_ && deps_.auth != nullptr) {
    using handler::OutletSettingHandlerImpl;
    http::RouteGroup printer =
        api.Group("/outlets/printer-setting",
                  {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    printer.GET("/:outlet_id",
                Bind(*outlet_setting_, &OutletSettingHandlerImpl::GetPrinterSettings));
    printer.PUT("/:outlet_id",
                Bind(*outlet_setting_, &OutletSettingHandlerImpl::UpdatePrinterSettings));
  }
  if (organization_ && deps_.auth != nullptr) {
    using handler::OrganizationHandler;
    // Onboarding is open to anyone; everything else on the path is for the super administrator.
    http::RouteGroup onboarding = api.Group("/organizations");
    onboarding.POST("", Bind(*organization_, &OrganizationHandler::CreateOrganization));
    http::RouteGroup organizations =
        api.Group("/organizations", {deps_.auth->RequireAuth(), deps_.auth->RequireSuperAdmin()});
    organizations.GET("", Bind(*organization_, &OrganizationHandler::ListOrganizations));
    organizations.GET("/:id", Bind(*organization_, &OrganizationHandler::GetOrganization));
    organizations.PUT("/:id", Bind(*organization_, &OrganizationHandler::UpdateOrganization));
    organizations.DELETE("/:id", Bind(*organization_, &OrganizationHandler::DeleteOrganization));
  }

  if (outlet_ && deps_.auth != nullptr) {
    using handler::OutletHandler;
    http::RouteGroup outlets =
        api.Group("/outlets", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    outlets.GET("/list", Bind(*outlet_, &OutletHandler::ListOutlets));
    outlets.GET("/:id", Bind(*outlet_, &OutletHandler::GetOutlet));
    outlets.PUT("/:id", Bind(*outlet_, &OutletHandler::UpdateOutlet));
  }

  if (inventory_ && deps_.auth != nullptr) {
    using handler::InventoryHandler;
    // The fixed segments "adjust", "movements", "low-stock" and "zero-stock" come before ":id".
    http::RouteGroup inventory =
        api.Group("/inventory", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    inventory.POST("", Bind(*inventory_, &InventoryHandler::CreateInventory));
    inventory.GET("", Bind(*inventory_, &InventoryHandler::ListInventory));
    inventory.POST("/adjust", Bind(*inventory_, &InventoryHandler::AdjustInventory));
    inventory.GET("/movements", Bind(*inventory_, &InventoryHandler::ListInventoryMovements));
    inventory.GET("/low-stock/:outlet_id", Bind(*inventory_, &InventoryHandler::GetLowStockItems));
    inventory.GET("/zero-stock/:outlet_id",
                  Bind(*inventory_, &InventoryHandler::GetZeroStockItems));
    inventory.GET("/:id", Bind(*inventory_, &InventoryHandler::GetInventory));
    inventory.PUT("/:id", Bind(*inventory_, &InventoryHandler::UpdateInventory));
    inventory.DELETE("/:id", Bind(*inventory_, &InventoryHandler::DeleteInventory));
  }
  (void)api;
}

}  // namespace korvel::router
