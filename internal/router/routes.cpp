// The route table: every route with its guards, handler and API document entry.
#include <type_traits>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/constants/journal_codes.h"
#include "internal/constants/sync_codes.h"
#include "internal/contract/file.h"
#include "internal/middleware/middleware.h"
#include "internal/router/route_docs.h"
#include "internal/router/router.h"

namespace korvel::router {

namespace {
// The shift multiplies 12 by 1,048,576, giving 12,582,912 bytes. It applies to the whole request
// body, so the form's boundaries and fields count towards it along with the file.
constexpr size_t kUploadBodyLimit = 12 << 20;  // 12 MiB

// A handler object's member function as a route handler, named after it in the API document
// (its operationId).
template <class H>
http::Operation Bind(const H& handler, void (H::*method)(http::Request&, http::Response&) const,
                     std::string_view name) {
  // The handler is captured by reference and the method pointer by value, so the handler object
  // must outlive the engine. The name arrives as a view; KORVEL_OP passes a string literal, which
  // lives for the whole program.
  return http::Operation{name, [&handler, method](http::Request& req, http::Response& res) {
                           (handler.*method)(req, res);
                         }};
}
// KORVEL_OP(*auth_, Login) becomes Bind(*auth_, &handler::AuthHandler::Login, "Login").
// Dereferencing a pointer has a reference type, and a member cannot be named through a reference
// type, hence remove_cvref_t. Renaming a handler method also renames its operationId, which
// clients generated from the document may rely on.
#define KORVEL_OP(object, Method) \
  Bind(object, &std::remove_cvref_t<decltype(object)>::Method, #Method)

}  // namespace

// Works through the domains one block at a time and skips a block whose handler, or whose required
// guard object, is null. Two groups may share a prefix with different guards, so the group a route
// is added to decides who gets in. The Doc entry does not set those guards: moving a route between
// groups needs the matching change from Staff to Till, Roles or AnyUser in its entry, or the
// document will disagree with the behaviour.
void Router::InstallRoutes(http::Engine& engine) const {
  // An empty prefix and no guards: the probes and metrics sit outside the versioned API and answer
  // without a token.
  http::RouteGroup root = engine.Group("");
  root.GET("/health", KORVEL_OP(health_, HealthCheck))
      .Doc(Raw("Liveness: the process serves", "Health"))
      .NonBlocking();
  // Exists only with a database. NotReady goes around Raw, which describes a route without error
  // bodies, and adds 503 as a further status for the same readiness document.
  if (readiness_) {
    root.GET("/ready", KORVEL_OP(*readiness_, Ready))
        .Doc(NotReady(
            Raw("Readiness: the database answers within a second (else 503)", "Readiness")));
  }
  // The empty reply name leaves the entry without a record, and text/plain replaces the JSON
  // content type that Raw uses by default.
  if (metrics_) {
    root.GET("/metrics", KORVEL_OP(*metrics_, Metrics))
        .Doc(Raw("Request, pool and process metrics (Prometheus text format)", "", "text/plain"));
  }

  // This group carries the version prefix and no guards, so each group made from it has to bring
  // its own; one made without a guard list is open.
  http::RouteGroup api = engine.Group("/api/v1");
  // The string is still empty here, because Init fills it after this method returns. Capturing the
  // shared pointer and not the text is what lets the route serve the finished document, and it
  // keeps the string alive for as long as the route exists.
  std::shared_ptr<const std::string> document = api_document_;
  // Built by hand because no handler object stands behind it; the name given here takes the place
  // of the one KORVEL_OP would derive.
  api.GET("/openapi.json", http::Operation{"GetApiDocument",
                                           [document](http::Request&, http::Response& res) {
                                             res.Write(200, *document);
                                           }})
      .Doc(Raw("This API document (OpenAPI 3.1)", ""))
      .NonBlocking();

  // Tests auth_ alone, since no route in this block uses a group guard. Signing in has to work
  // without a token, and the entries of the other four describe a token that the route deals with
  // itself.
  if (auth_) {
    http::RouteGroup auth = api.Group("/auth");
    // DirectErrors changes the failures only, so a successful login is still documented in the
    // entry's default reply shape. Wrapping it in Direct instead would also turn the reply into a
    // bare record.
    auth.POST("/login", KORVEL_OP(*auth_, Login))
        .Doc(DirectErrors(
            Public("Sign in with e-mail and password", "LoginResponse", "LoginRequest"),
            {400, 401}));
    // OwnToken records 200 for success and 401 as the one failure status, which is why no status
    // list is written here or on the three routes below.
    auth.POST("/logout", KORVEL_OP(*auth_, Logout)).Doc(OwnToken("Sign out", "SuccessResponse"));
    auth.POST("/refresh", KORVEL_OP(*auth_, RefreshToken))
        .Doc(OwnToken("Issue a fresh token for a valid one", "LoginResponse"));
    auth.GET("/validate", KORVEL_OP(*auth_, ValidateToken))
        .Doc(OwnToken("Check a token and return its user", "UserResponse"));
    auth.GET("/profile", KORVEL_OP(*auth_, GetProfile))
        .Doc(OwnToken("The signed-in user", "UserResponse"));
  }

  // Without the guard object there would be nothing to protect these routes with, so the block is
  // left out instead of being installed open. The other domains with guarded routes test it the
  // same way.
  if (user_ && deps_.auth != nullptr) {
    // Staff management needs admin or manager; changing a password needs only a valid token.
    http::RouteGroup users =
        api.Group("/users", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The 201 replaces the default status 200 of Direct; the failure statuses stay at its
    // defaults, 400 and 500.
    users.POST("", KORVEL_OP(*user_, CreateUser))
        .Doc(Direct(Staff("Create a staff user", "UserResponse", "CreateUserRequest"), 201));
    // The two query literals are joined by the language before Query sees them, so the space at
    // the end of the first one matters. Without it, "outlet_id:uuid" and "is_active:boolean" would
    // run together into one item named outlet_id with the type "uuidis_active:boolean". The same
    // holds for the other queries split over several literals.
    users.GET("", KORVEL_OP(*user_, ListUsers))
        .Doc(DirectErrors(Staff("List the organization's users", "ListUsersResponse", "",
                                OneOf(Query("page:integer limit:integer role outlet_id:uuid "
                                            "is_active:boolean"),
                                      "role", constants::kAssignableRoles)),
                          {400, 500}));
    users.GET("/:id", KORVEL_OP(*user_, GetUser)).Doc(Direct(Staff("Get a user", "UserResponse")));
    users.PUT("/:id", KORVEL_OP(*user_, UpdateUser))
        .Doc(Direct(Staff("Update a user", "UserResponse", "UpdateUserRequest")));
    users.DELETE("/:id", KORVEL_OP(*user_, DeleteUser))
        .Doc(Direct(Staff("Delete a user", "SuccessResponse")));
    users.PUT("/:id/activate", KORVEL_OP(*user_, ActivateUser))
        .Doc(Direct(Staff("Activate a user", "SuccessResponse")));
    users.PUT("/:id/deactivate", KORVEL_OP(*user_, DeactivateUser))
        .Doc(Direct(Staff("Deactivate a user", "SuccessResponse")));
    // A second group on the same prefix. Adding this route to users instead would put the admin or
    // manager check in front of it and contradict its AnyUser entry.
    http::RouteGroup password = api.Group("/users", {deps_.auth->RequireAuth()});
    password.PUT("/:id/password", KORVEL_OP(*user_, ChangePassword))
        .Doc(Direct(AnyUser("Change a password", "SuccessResponse", "ChangePasswordRequest")));
  }
  if (category_ && deps_.auth != nullptr) {
    // Paired with the till group below on the same path: the HTTP method decides which of the two
    // applies, so a GET and a PUT of one category pass different role checks.
    http::RouteGroup categories =
        api.Group("/categories", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The till reads the catalog; changing it stays with admins and managers.
    http::RouteGroup till_categories =
        api.Group("/categories", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    categories.POST("", KORVEL_OP(*category_, CreateCategory))
        .Doc(Staff("Create a category", "CategoryResponse", "CreateCategoryRequest"));
    // Staff lists admin and manager, and Till adds the flag for the configurable till roles on
    // top. OneOf matches by name, so "business_type" must be spelled as in the query text; a
    // mismatch would silently document a free text.
    till_categories.GET("", KORVEL_OP(*category_, ListCategories))
        .Doc(Till(Staff("List categories", "ListCategoriesResponse", "",
                        OneOf(Query("page:integer limit:integer search business_type"),
                              "business_type", constants::kBusinessTypes))));
    till_categories.GET("/:id", KORVEL_OP(*category_, GetCategory))
        .Doc(Till(Staff("Get a category", "CategoryResponse")));
    categories.PUT("/:id", KORVEL_OP(*category_, UpdateCategory))
        .Doc(Staff("Update a category", "CategoryResponse", "UpdateCategoryRequest"));
    // Replies with MessageData because there is no category left to return.
    categories.DELETE("/:id", KORVEL_OP(*category_, DeleteCategory))
        .Doc(Staff("Delete a category without products", "MessageData"));
  }

  if (product_ && deps_.auth != nullptr) {
    // Follows the split used for categories: writes go through this group, and the two reads go
    // through the till group below.
    http::RouteGroup products =
        api.Group("/products", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    http::RouteGroup till_products =
        api.Group("/products", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    products.POST("", KORVEL_OP(*product_, CreateProduct))
        .Doc(Staff("Create a product with its variants and stock", "ProductResponse",
                   "CreateProductRequest"));
    // The filters have four JSON types or formats: integer for paging, uuid for the category,
    // boolean for the active flag and number for the price range. The keys without a type are
    // plain text.
    till_products.GET("", KORVEL_OP(*product_, ListProducts))
        .Doc(Till(Staff("List products", "ListProductsResponse", "",
                        Query("page:integer limit:integer search business_type category_id:uuid "
                              "is_active:boolean min_price:number max_price:number"))));
    till_products.GET("/:id", KORVEL_OP(*product_, GetProduct))
        .Doc(Till(Staff("Get a product", "ProductResponse")));
    products.PUT("/:id", KORVEL_OP(*product_, UpdateProduct))
        .Doc(Staff("Update a product", "ProductResponse", "UpdateProductRequest"));
    products.DELETE("/:id", KORVEL_OP(*product_, DeleteProduct))
        .Doc(Staff("Delete a product", "MessageData"));
  }
  if (product_variant_ && deps_.auth != nullptr) {
    // The product's ":id" is part of the group prefix, so every handler here has it as a path
    // parameter; the routes for a single variant add ":variant_id" and then have both.
    http::RouteGroup variants = api.Group(
        "/products/:id/variants", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // Variants puts the malformed request and internal error codes in front, so this route
    // documents three codes in all. The list here needs just the refusals particular to the route.
    variants.GET("", KORVEL_OP(*product_variant_, ListProductVariants))
        .Doc(Variants(Staff("List a product's variants", "ProductVariantList"),
                      {constants::kCodeProductNotFound}));
    // Creating adds the rule and name refusals, which reading and deleting do not list, because a
    // new variant has fields to check and a name that may already be in use.
    variants.POST("", KORVEL_OP(*product_variant_, CreateProductVariant))
        .Doc(Variants(Staff("Add a variant to a product", "ProductVariantResponse",
                            "CreateProductVariantRequest"),
                      {constants::kCodeRuleRefused, constants::kCodeProductNotFound,
                       constants::kCodeVariantNameTaken}));
    // Has the refusals of creation plus the variant that is not found, since the path now names
    // one. With the two shared codes that makes six.
    variants.PUT("/:variant_id", KORVEL_OP(*product_variant_, UpdateProductVariant))
        .Doc(Variants(Staff("Update a variant of a product", "ProductVariantResponse",
                            "UpdateProductVariantRequest"),
                      {constants::kCodeRuleRefused, constants::kCodeProductNotFound,
                       constants::kCodeVariantNotFound, constants::kCodeVariantNameTaken}));
    variants.DELETE("/:variant_id", KORVEL_OP(*product_variant_, DeleteProductVariant))
        .Doc(Variants(Staff("Delete a variant of a product", "MessageData"),
                      {constants::kCodeProductNotFound, constants::kCodeVariantNotFound}));
  }
  if (payment_method_ && deps_.auth != nullptr) {
    using handler::PaymentMethodHandler;
    // Of the payment method routes, the lookup of active methods is the one the till may call; it
    // is added through a separate group at the end of the block.
    http::RouteGroup methods = api.Group(
        "/payment-methods", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // WithCodes assigns the whole list shared by the payment method routes. It leaves the error
    // shape of the Staff entry as it was.
    methods.POST("", KORVEL_OP(*payment_method_, CreatePaymentMethod))
        .Doc(WithCodes(
            Staff("Create a payment method", "PaymentMethodResponse", "CreatePaymentMethodRequest"),
            kPaymentMethodCodes));
    // "type" is one of the query keys here, not a marker for the key's type; it has no colon, so
    // it is read as text and then limited to the payment method types.
    methods.GET("", KORVEL_OP(*payment_method_, ListPaymentMethods))
        .Doc(WithCodes(Staff("List payment methods", "ListPaymentMethodsResponse", "",
                             OneOf(Query("page:integer limit:integer organization_id:uuid type "
                                         "is_active:boolean search"),
                                   "type", constants::kPaymentMethodTypes)),
                       kPaymentMethodCodes));
    methods.GET("/:id", KORVEL_OP(*payment_method_, GetPaymentMethod))
        .Doc(
            WithCodes(Staff("Get a payment method", "PaymentMethodResponse"), kPaymentMethodCodes));
    methods.PUT("/:id", KORVEL_OP(*payment_method_, UpdatePaymentMethod))
        .Doc(WithCodes(
            Staff("Update a payment method", "PaymentMethodResponse", "UpdatePaymentMethodRequest"),
            kPaymentMethodCodes));
    methods.DELETE("/:id", KORVEL_OP(*payment_method_, DeletePaymentMethod))
        .Doc(WithCodes(Staff("Delete a payment method", "MessageData"), kPaymentMethodCodes));
    http::RouteGroup till_methods =
        api.Group("/payment-methods", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // Three segments follow the prefix, so this path cannot be taken for "/:id", which matches
    // one. It needs the till group because the other routes of this path demand an admin or
    // manager.
    till_methods
        .GET("/organization/:organization_id/active",
             KORVEL_OP(*payment_method_, GetActivePaymentMethodsByOrganization))
        .Doc(Till(WithCodes(Staff("Active payment methods of an organization", "PaymentMethodList"),
                            kPaymentMethodCodes)));
  }

  if (customer_ && deps_.auth != nullptr) {
    using handler::CustomerHandler;
    // The fixed segments "default" and "set-default" take precedence over ":id".
    http::RouteGroup customers =
        api.Group("/customers", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The till finds and creates customers; changing and removing them stays with the staff.
    http::RouteGroup till_customers =
        api.Group("/customers", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // Customers assigns the shared customer codes and Till sets a flag. They touch different
    // fields, so either could be the outer one.
    till_customers.POST("", KORVEL_OP(*customer_, CreateCustomer))
        .Doc(Till(
            Customers(Staff("Create a customer", "CustomerResponse", "CreateCustomerRequest"))));
    // Neither sort_by nor sort_order is limited with OneOf, so the document shows them as free
    // text, while the customer codes include refusals for a bad sort field and a bad sort order.
    till_customers.GET("", KORVEL_OP(*customer_, ListCustomers))
        .Doc(Till(Customers(
            Staff("List customers", "PaginatedCustomerResponse", "",
                  Query("page:integer limit:integer search is_active:boolean is_default:boolean "
                        "sort_by sort_order")))));
    // Choosing the default customer is a change and goes through the staff group, while reading it
    // below goes through the till group.
    customers.POST("/set-default", KORVEL_OP(*customer_, SetDefaultCustomer))
        .Doc(Customers(Staff("Make a customer the default one", "CustomerResponse",
                             "SetDefaultCustomerRequest")));
    till_customers.GET("/default", KORVEL_OP(*customer_, GetDefaultCustomer))
        .Doc(Till(Customers(Staff("The default (walk-in) customer", "CustomerResponse"))));
    till_customers.GET("/:id", KORVEL_OP(*customer_, GetCustomer))
        .Doc(Till(Customers(Staff("Get a customer", "CustomerResponse"))));
    customers.PUT("/:id", KORVEL_OP(*customer_, UpdateCustomer))
        .Doc(Customers(Staff("Update a customer", "CustomerResponse", "UpdateCustomerRequest")));
    customers.DELETE("/:id", KORVEL_OP(*customer_, DeleteCustomer))
        .Doc(Customers(Staff("Delete a customer", "MessageData")));
  }

  if (outlet_setting_ && deps_.auth != nullptr) {
    using handler::OutletSettingHandlerImpl;
    // Lies under the same "/outlets" path as the outlet routes further down. These paths have one
    // segment more than "/outlets/:id", so the two blocks do not compete for a request.
    http::RouteGroup printer =
        api.Group("/outlets/printer-setting",
                  {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // Direct with its default arguments documents status 200, a bare reply, and failures with 400
    // or 500.
    printer.GET("/:outlet_id", KORVEL_OP(*outlet_setting_, GetPrinterSettings))
        .Doc(Direct(Staff("Receipt-printer settings of an outlet",
                          "SuccessResponse:OutletPrinterSettings")));
    printer.PUT("/:outlet_id", KORVEL_OP(*outlet_setting_, UpdatePrinterSettings))
        .Doc(
            Direct(Staff("Update the receipt-printer settings of an outlet",
                         "SuccessResponse:OutletPrinterSettings", "UpdatePrinterSettingsRequest")));
  }
  if (organization_ && deps_.auth != nullptr) {
    using handler::OrganizationHandler;
    // Onboarding is open to anyone; everything else on the path is for the super administrator.
    http::RouteGroup onboarding = api.Group("/organizations");
    // The group has no guards, so this POST is reached without a token, and its Public entry says
    // the same. The guarded group below shares the prefix but has no POST on the bare path.
    onboarding.POST("", KORVEL_OP(*organization_, CreateOrganization))
        .Doc(Public("Onboard an organization with its first admin and outlet",
                    "CreateOrganizationResponse", "CreateOrganizationRequest"));
    // Uses the super administrator guard in place of the admin or manager one, so the entries name
    // kSuperAdmin through Roles; Staff would list the wrong roles.
    http::RouteGroup organizations =
        api.Group("/organizations", {deps_.auth->RequireAuth(), deps_.auth->RequireSuperAdmin()});
    // Roles takes the body before the query, so the empty string is needed to reach the query
    // argument. The same goes for the empty argument in the Staff calls with a query.
    organizations.GET("", KORVEL_OP(*organization_, ListOrganizations))
        .Doc(Roles(kSuperAdmin, "List organizations", "ListOrganizationsResponse", "",
                   OneOf(Query("page:integer limit:integer search plan_type"), "plan_type",
                         constants::kPlanTypes)));
    organizations.GET("/:id", KORVEL_OP(*organization_, GetOrganization))
        .Doc(Roles(kSuperAdmin, "Get an organization", "OrganizationResponse"));
    organizations.PUT("/:id", KORVEL_OP(*organization_, UpdateOrganization))
        .Doc(Roles(kSuperAdmin, "Update an organization", "OrganizationResponse",
                   "UpdateOrganizationRequest"));
    organizations.DELETE("/:id", KORVEL_OP(*organization_, DeleteOrganization))
        .Doc(Roles(kSuperAdmin, "Delete an organization", "MessageData"));
  }

  if (outlet_ && deps_.auth != nullptr) {
    using handler::OutletHandler;
    // This block has no route on the bare "/outlets" path: it lists, reads and updates outlets,
    // but does not create or delete them.
    http::RouteGroup outlets =
        api.Group("/outlets", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // "list" is a fixed segment where "/:id" takes any text, so it must keep its precedence over
    // the parameter, or the listing would be handled as a request for an outlet with the id
    // "list".
    outlets.GET("/list", KORVEL_OP(*outlet_, ListOutlets))
        .Doc(Staff("List outlets", "ListOutletsResponse", "",
                   OneOf(Query("page:integer limit:integer search business_type is_active:boolean"),
                         "business_type", constants::kBusinessTypes)));
    outlets.GET("/:id", KORVEL_OP(*outlet_, GetOutlet))
        .Doc(Staff("Get an outlet", "OutletResponse"));
    outlets.PUT("/:id", KORVEL_OP(*outlet_, UpdateOutlet))
        .Doc(Staff("Update an outlet", "OutletResponse", "UpdateOutletRequest"));
  }

  if (inventory_ && deps_.auth != nullptr) {
    using handler::InventoryHandler;
    // The fixed segments "adjust", "movements", "low-stock" and "zero-stock" come before ":id".
    http::RouteGroup inventory =
        api.Group("/inventory", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    inventory.POST("", KORVEL_OP(*inventory_, CreateInventory))
        .Doc(Staff("Create a stock record", "InventoryResponse", "CreateInventoryRequest"));
    // The two flags and the four ids and texts are independent query keys; only the paging keys
    // are integers.
    inventory.GET("", KORVEL_OP(*inventory_, ListInventory))
        .Doc(Staff("List stock records", "ListInventoryResponse", "",
                   Query("page:integer limit:integer outlet_id:uuid product_id:uuid "
                         "category_id:uuid low_stock_only:boolean zero_stock_only:boolean "
                         "search")));
    // Has a body type of its own because it carries a change to the level, whereas PUT on a record
    // takes the record's update fields.
    inventory.POST("/adjust", KORVEL_OP(*inventory_, AdjustInventory))
        .Doc(Staff("Adjust a stock level by a delta", "InventoryResponse",
                   "AdjustInventoryRequest"));
    // Each OneOf limits the key it names and passes the others through, so the two calls can be
    // nested in either order. Here date_from and date_to have the date format, unlike in the
    // analytics routes, where they are plain text.
    inventory.GET("/movements", KORVEL_OP(*inventory_, ListInventoryMovements))
        .Doc(Staff("The stock ledger, newest first", "ListInventoryMovementsResponse", "",
                   OneOf(OneOf(Query("page:integer limit:integer outlet_id:uuid product_id:uuid "
                                     "movement_type reference_type search date_from:date "
                                     "date_to:date"),
                               "movement_type", constants::kMovementTypes),
                         "reference_type", constants::kReferenceTypes)));
    // The parameter is an outlet, not a stock record. With two segments after the prefix the path
    // cannot match "/:id".
    inventory.GET("/low-stock/:outlet_id", KORVEL_OP(*inventory_, GetLowStockItems))
        .Doc(Staff("Stock at or below its reorder level", "InventoryList"));
    inventory.GET("/zero-stock/:outlet_id", KORVEL_OP(*inventory_, GetZeroStockItems))
        .Doc(Staff("Stock that has run out", "InventoryList"));
    inventory.GET("/:id", KORVEL_OP(*inventory_, GetInventory))
        .Doc(Staff("Get a stock record", "InventoryResponse"));
    inventory.PUT("/:id", KORVEL_OP(*inventory_, UpdateInventory))
        .Doc(Staff("Update a stock record", "InventoryResponse", "UpdateInventoryRequest"));
    inventory.DELETE("/:id", KORVEL_OP(*inventory_, DeleteInventory))
        .Doc(Staff("Delete a stock record", "MessageData"));
  }
  if (file_ && deps_.auth != nullptr) {
    using handler::FileHandler;
    // The upload takes a multipart body of up to 12 MiB (a 10 MiB file and its form); every
    // other route keeps the default cap. The fixed segments come before ":id".
    http::RouteGroup files =
        api.Group("/files", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // Transformer sets the reply shape, the error shape and the statuses 400 and 500 together, so
    // it has to be applied to each route of this group to keep the file replies documented alike.
    files.GET("/organization", KORVEL_OP(*file_, GetFilesByOrganization))
        .Doc(
            Transformer(Staff("The organization's files", "ListFilesResponse", "",
                              OneOf(Query("page:integer limit:integer file_type is_public:boolean"),
                                    "file_type", contract::kFileTypes))));
    files.GET("/user", KORVEL_OP(*file_, GetFilesByUser))
        .Doc(
            Transformer(Staff("The caller's own files", "ListFilesResponse", "",
                              OneOf(Query("page:integer limit:integer file_type is_public:boolean"),
                                    "file_type", contract::kFileTypes))));
    // Registered with Handle because the body limit has to be passed along with the route. Upload
    // changes the body's content type and Transformer the reply, so their order does not matter;
    // 201 replaces the default 200.
    files.Handle("POST", "/upload", KORVEL_OP(*file_, UploadFile), kUploadBodyLimit)
        .Doc(Transformer(Upload(Staff("Upload a file (at most 10 MiB) to the object store",
                                      "FileResponse", "UploadFileForm")),
                         201));
    files.GET("/:id", KORVEL_OP(*file_, GetFileByID))
        .Doc(Transformer(Staff("Get a file record", "FileResponse")));
    // Changes the stored record through a body with the default content type; the multipart form
    // belongs to the upload alone.
    files.PUT("/:id", KORVEL_OP(*file_, UpdateFile))
        .Doc(Transformer(Staff("Update a file record", "FileResponse", "UpdateFileRequest")));
  }

  if (analytics_ && deps_.auth != nullptr) {
    using handler::AnalyticsHandler;
    http::RouteGroup analytics =
        api.Group("/analytics", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // Built once and copied into the entries of the payment method, sales and profit reports,
    // which take the same four keys. The dates carry no format, so they are documented as plain
    // text, and group_by is limited to day, week and month.
    const std::vector<QueryParam> period =
        OneOf(Query("outlet_id:uuid date_from date_to group_by"), "group_by", kPeriods);
    // Words sets the error shape and nothing else, so the query and reply given to Staff stay as
    // they are.
    analytics.GET("/payment-methods", KORVEL_OP(*analytics_, GetPaymentMethodAnalytics))
        .Doc(Words(
            Staff("Takings per payment method", "PaymentMethodAnalyticsResponse", "", period)));
    analytics.GET("/sales", KORVEL_OP(*analytics_, GetSalesAnalytics))
        .Doc(Words(Staff("Sales per day, week or month", "SalesAnalyticsResponse", "", period)));
    // Takes a limit where the reports by period take group_by, so it has a query of its own.
    analytics.GET("/products", KORVEL_OP(*analytics_, GetProductAnalytics))
        .Doc(Words(Staff("Best-selling products", "ProductAnalyticsResponse", "",
                         Query("outlet_id:uuid date_from date_to limit:integer"))));
    // Takes an outlet and a range of dates without group_by, so the shared period list would
    // promise a key too many.
    analytics.GET("/dashboard", KORVEL_OP(*analytics_, GetDashboardAnalytics))
        .Doc(Words(Staff("Dashboard figures", "DashboardAnalyticsResponse", "",
                         Query("outlet_id:uuid date_from date_to"))));
    analytics.GET("/profit-loss", KORVEL_OP(*analytics_, GetProfitLossAnalytics))
        .Doc(Words(Staff("Profit and loss", "ProfitLossAnalyticsResponse", "", period)));
  }
  if (order_ && deps_.auth != nullptr) {
    using handler::OrderHandler;
    // Ringing a sale is the till's; voids and refunds stay with admins and managers.
    http::RouteGroup orders =
        api.Group("/orders", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // The four wrappers set different fields: the error shape, the extra codes, the idempotency
    // flag and the till flag. The session codes belong here because an order may name a register
    // session, which can be unknown, closed or at another outlet.
    orders.POST("", KORVEL_OP(*order_, CreateOrder))
        .Doc(Till(Idempotent(WithCodes(
            Words(Staff("Open an order with its lines", "OrderResponse", "CreateOrderRequest")),
            kSessionRefusals))));
    // order_type, status and payment_status are documented as free text, since no OneOf limits
    // them.
    orders.GET("", KORVEL_OP(*order_, ListOrders))
        .Doc(Till(Words(
            Staff("List orders", "ListOrdersResponse", "",
                  Query("page:integer limit:integer outlet_id:uuid user_id:uuid customer_id:uuid "
                        "order_type status payment_status is_void:boolean is_refund:boolean "
                        "date_from date_to search")))));
    orders.GET("/:id", KORVEL_OP(*order_, GetOrderByID))
        .Doc(Till(Words(Staff("Get an order with its lines and payments", "OrderResponse"))));
    orders.PUT("/:id", KORVEL_OP(*order_, UpdateOrder))
        .Doc(Till(Words(Staff("Change an order's table, status or discount", "OrderResponse",
                              "UpdateOrderRequest"))));
    // Has a reply and a request record of its own, so changing lines is kept apart from the PUT
    // above, which covers table, status and discount.
    orders.POST("/:id/add-items", KORVEL_OP(*order_, AddToOrder))
        .Doc(Till(
            Words(Staff("Add lines to an open order", "AddToOrderResponse", "AddToOrderRequest"))));
    orders.PUT("/:id/customer", KORVEL_OP(*order_, SetOrderCustomer))
        .Doc(Till(Words(Staff("Attach a customer to a pending order", "SetOrderCustomerResponse",
                              "SetOrderCustomerRequest"))));
    // Payments are served by the order handler, so they exist exactly when the order routes do.
    // Taking a payment is open to the till roles.
    http::RouteGroup payments =
        api.Group("/payments", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // A payment sent twice would matter, so the entry asks for the Idempotency-Key header, as the
    // entries for opening an order, voiding and refunding do.
    payments.POST("", KORVEL_OP(*order_, CreatePayment))
        .Doc(Till(Idempotent(WithCodes(Words(Staff("Pay an order, in full or split over its lines",
                                                   "PaymentResponse", "CreatePaymentRequest")),
                                       kSessionRefusals))));
    // Shares the "/payments" prefix but requires an admin or manager, so its one entry has no Till
    // around it.
    http::RouteGroup refunds =
        api.Group("/payments", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The empty second argument means no reply record is named; the third is the body.
    refunds.POST("/:id/refund", KORVEL_OP(*order_, RefundPayment))
        .Doc(Idempotent(WithCodes(Words(Staff("Refund a payment", "", "RefundPaymentRequest")),
                                  kSessionRefusals)));
    // The same split for orders: a till role that may open and change an order is stopped by this
    // group's guard when it tries to void or refund one.
    http::RouteGroup settlement =
        api.Group("/orders", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The path has no id, unlike the refund below, so the order to void has to come in the body.
    // The orders group has no POST on "/:id" that could take "void" for an id.
    settlement.POST("/void", KORVEL_OP(*order_, VoidOrder))
        .Doc(Idempotent(
            Words(Staff("Void an order or some of its lines", "MessageData", "VoidOrderRequest"))));
    settlement.POST("/:id/refund", KORVEL_OP(*order_, RefundOrder))
        .Doc(Idempotent(
            Words(Staff("Refund an order by amount or by lines", "", "RefundOrderRequest"))));
  }

  // Both handlers are needed because the routes below mix them: opening a session lies under
  // "/registers" but belongs to the session handler.
  if (register_ && register_session_ && deps_.auth != nullptr) {
    namespace c = constants;
    // The lists below follow one pattern: invalid_id where the path has an id, invalid_body where
    // a body is read, and invalid where field rules apply. A route that gains a body or a path id
    // needs the matching code added.
    const std::string invalid_id = c::kCodeRegisterInvalidID;
    const std::string invalid_body = c::kCodeRegisterInvalidBody;
    const std::string invalid = c::kCodeRegisterValidationFailed;
    http::RouteGroup registers =
        api.Group("/registers", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // There is no id in the path, so invalid_id is absent. With the internal error code that
    // Refusals puts first, the entry lists five codes.
    registers.POST("", KORVEL_OP(*register_, CreateRegister))
        .Doc(Refusals(
            Staff("Create a register (a till) of an outlet", "RegisterResponse",
                  "CreateRegisterRequest"),
            {invalid_body, invalid, c::kCodeRegisterOutletNotFound, c::kCodeRegisterNameTaken}));
    // Without a body the unreadable input can only be the query, so the query code takes the place
    // of invalid_body.
    registers.GET("", KORVEL_OP(*register_, ListRegisters))
        .Doc(Refusals(Staff("List registers, in creation order", "ListRegistersResponse", "",
                            Query("page:integer limit:integer outlet_id:uuid is_active:boolean")),
                      {c::kCodeRegisterInvalidQuery, invalid}));
    registers.GET("/:id", KORVEL_OP(*register_, GetRegister))
        .Doc(Refusals(Staff("Get a register", "RegisterResponse"),
                      {invalid_id, c::kCodeRegisterNotFound}));
    registers.PUT("/:id", KORVEL_OP(*register_, UpdateRegister))
        .Doc(Refusals(Staff("Rename, activate or deactivate a register", "RegisterResponse",
                            "UpdateRegisterRequest"),
                      {invalid_id, invalid_body, invalid, c::kCodeRegisterNotFound,
                       c::kCodeRegisterNameTaken}));
    // Has its own reply record because there are two outcomes: the register is gone, or it is kept
    // and deactivated.
    registers.DELETE("/:id", KORVEL_OP(*register_, DeleteRegister))
        .Doc(Refusals(Staff("Delete a register; one that has had sessions is deactivated",
                            "DeleteRegisterResponse"),
                      {invalid_id, c::kCodeRegisterNotFound}));
    // Opening a shift is the one action under "/registers" that the till roles may take; managing
    // registers stays in the group above.
    http::RouteGroup till_registers =
        api.Group("/registers", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // Eight codes in all with the internal error. Besides bad input and an unknown register they
    // cover one at another outlet than the user's, one that already has an open session, and one
    // that is inactive.
    till_registers.POST("/:id/open", KORVEL_OP(*register_session_, OpenSession))
        .Doc(Till(Refusals(Staff("Open a session (a shift) on a register with its float",
                                 "RegisterSessionResponse", "OpenRegisterSessionRequest"),
                           {invalid_id, invalid_body, invalid, c::kCodeRegisterNotFound,
                            c::kCodeRegisterNotAtUserOutlet, c::kCodeSessionAlreadyOpen,
                            c::kCodeRegisterInactive})));
    http::RouteGroup sessions =
        api.Group("/register-sessions", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // The array of status texts is a temporary that lives until the end of the full expression;
    // OneOf copies its elements before that, so the entry does not depend on it.
    sessions.GET("", KORVEL_OP(*register_session_, ListSessions))
        .Doc(Till(Refusals(
            Staff("List register sessions, newest first", "ListRegisterSessionsResponse", "",
                  OneOf(Query("page:integer limit:integer register_id:uuid outlet_id:uuid status "
                              "date_from:date date_to:date"),
                        "status", std::array<std::string_view, 2>{"open", "closed"})),
            {c::kCodeRegisterInvalidQuery, invalid})));
    // One reply record serves both states of a session, so a client has to look at the session
    // itself to tell the live report from the final one.
    sessions.GET("/:id", KORVEL_OP(*register_session_, GetSession))
        .Doc(Till(Refusals(Staff("A session with its live X report, or its Z report once closed",
                                 "RegisterSessionResponse"),
                           {invalid_id, c::kCodeSessionNotFound})));
    // The closed session code is listed because a drawer's movements feed the report: once the
    // session is closed, no more cash may be booked on it.
    sessions.POST("/:id/cash-movements", KORVEL_OP(*register_session_, AddCashMovement))
        .Doc(Till(Refusals(Staff("Put cash into the drawer or take it out", "CashMovementResponse",
                                 "CreateCashMovementRequest"),
                           {invalid_id, invalid_body, invalid, c::kCodeSessionNotFound,
                            c::kCodeRegisterNotAtUserOutlet, c::kCodeSessionClosed})));
    // Lists the same six refusals as the cash movement; here the closed session code is the answer
    // to closing a session twice.
    sessions.POST("/:id/close", KORVEL_OP(*register_session_, CloseSession))
        .Doc(Till(Refusals(Staff("Close a session with the cash counted: its Z report",
                                 "RegisterSessionResponse", "CloseRegisterSessionRequest"),
                           {invalid_id, invalid_body, invalid, c::kCodeSessionNotFound,
                            c::kCodeRegisterNotAtUserOutlet, c::kCodeSessionClosed})));
    // Admin alone, without managers, which is why the entries use Roles with kAdmin. The path is
    // the singular "/organization", separate from the super administrator's "/organizations".
    http::RouteGroup till_access =
        api.Group("/organization", {deps_.auth->RequireAuth(), deps_.auth->RequireRole(kAdmin)});
    // The empty list is deliberate: with no id, query or body to refuse, the internal error code
    // is the only one documented.
    till_access.GET("/till-access", KORVEL_OP(*register_, GetTillAccess))
        .Doc(Refusals(
            Roles(kAdmin, "The staff roles besides admin and manager that may use the till",
                  "TillAccessResponse"),
            {}));
    // Decides which further roles count as till staff, so a change here affects the routes whose
    // entries carry the Till flag. It has body and validation codes of its own in place of the
    // register ones.
    till_access.PUT("/till-access", KORVEL_OP(*register_, UpdateTillAccess))
        .Doc(Refusals(Roles(kAdmin, "Let cashiers and waiters use the till, or stop them",
                            "TillAccessResponse", "TillAccessRequest"),
                      {c::kCodeTillAccessInvalidBody, c::kCodeTillAccessValidationFailed}));
  }

  if (journal_ && deps_.auth != nullptr) {
    http::RouteGroup journal =
        api.Group("/journal", {deps_.auth->RequireAuth(), deps_.auth->RequireAdminOrManager()});
    // The default empty list of refusals leaves the three codes shared by the journal routes.
    // from_seq and limit select a stretch of the sequence, so a long journal can be read piece by
    // piece.
    journal.GET("", KORVEL_OP(*journal_, ListJournal))
        .Doc(Journal(Staff("An outlet's sales journal records in seq order", "ListJournalResponse",
                           "", Query("outlet_id:uuid from_seq:integer limit:integer"))));
    // Takes the outlet alone, with no range keys, because the check covers the outlet's chain and
    // not a page of it.
    journal.GET("/verify", KORVEL_OP(*journal_, VerifyJournal))
        .Doc(Journal(Staff("Recompute an outlet's journal chain", "VerifyJournalResponse", "",
                           Query("outlet_id:uuid"))));
    // Built as a local variable because the next two lines change fields after Journal has run.
    // Raw is not used: it starts from Public and would drop the staff roles, the named errors and
    // the four codes set here.
    RouteDoc csv = Journal(Staff("An outlet's journal records of a range of days as CSV",
                                 "JournalCsv", "", Query("outlet_id:uuid date_from date_to")),
                           {constants::kCodeJournalRangeTooLarge});
    // Only the success reply becomes raw. The error shape remains the named one set by Journal, so
    // a refused export is still documented with its code.
    csv.shape = ReplyShape::kRaw;
    csv.content_type = "text/csv";
    journal.GET("/export", KORVEL_OP(*journal_, ExportJournal)).Doc(csv);
  }

  if (sync_ && deps_.auth != nullptr) {
    // Handing in a till's offline sales is the till's, as ringing them is. A body that cannot
    // be read or holds no sale or too many is refused; each sale's own refusal travels in the
    // 200 reply.
    http::RouteGroup sync =
        api.Group("/sync", {deps_.auth->RequireAuth(), deps_.auth->RequireTillRole()});
    // Two refusals and the internal error cover the request as a whole. A client must therefore
    // read the result of each sale even after a 200, since that status does not mean every sale
    // was accepted.
    sync.POST("/orders", KORVEL_OP(*sync_, SyncOrders))
        .Doc(Till(
            Refusals(Staff("Hand in the sales a till rang while offline, each exactly once",
                           "SyncOrdersResponse", "SyncOrdersRequest"),
                     {constants::kCodeSyncInvalidBody, constants::kCodeSyncValidationFailed})));
  }
  (void)api;
}

}  // namespace korvel::router
