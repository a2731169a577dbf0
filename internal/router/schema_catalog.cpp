/*
 * Fills a SchemaSet with the named JSON schemas for the messages the API sends and accepts. There
 * are three ways in: Reply takes a contract type for outgoing messages, Body takes a contract type
 * for incoming ones and can also be given a validator rule set, and Add takes a schema written out
 * by hand. All of it happens in one function that changes the set it is handed and returns
 * nothing. The string names are the keys that tie the catalog together, since hand-written schemas
 * point at registered ones through SchemaRef by name.
 */
#include "internal/router/schema_catalog.h"

#include "internal/contract/analytics.h"
#include "internal/contract/auth.h"
#include "internal/contract/category.h"
#include "internal/contract/customer.h"
#include "internal/contract/file.h"
#include "internal/contract/inventory.h"
#include "internal/contract/inventory_movement.h"
#include "internal/contract/journal.h"
#include "internal/contract/order.h"
#include "internal/contract/organization.h"
#include "internal/contract/outlet.h"
#include "internal/contract/outlet_setting.h"
#include "internal/contract/payment_method.h"
#include "internal/contract/product.h"
#include "internal/contract/product_variant.h"
#include "internal/contract/register.h"
#include "internal/contract/register_session.h"
#include "internal/contract/sync.h"
#include "internal/contract/user.h"
#include "internal/validator/category_validator.h"
#include "internal/validator/customer_validator.h"
#include "internal/validator/file_validator.h"
#include "internal/validator/inventory_validator.h"
#include "internal/validator/order_validator.h"
#include "internal/validator/organization_validator.h"
#include "internal/validator/payment_method_validator.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"
#include "internal/validator/register_session_validator.h"
#include "internal/validator/register_validator.h"
#include "internal/validator/sync_validator.h"
#include "internal/validator/user_validator.h"

namespace korvel::router {

void AddSchemas(SchemaSet& s) {
  // Frames
  s.Reply<contract::ResponseError>("ResponseError");
  // The name is passed as a string apart from the template argument, so renaming the C++ type
  // leaves the registered name as it was. Changing the string is what alters the name other code
  // has to use.
  s.Reply<contract::ErrorResponse>("ErrorResponse");
  s.Reply<contract::SuccessResponse>("SuccessResponse");
  s.Reply<contract::PaginationResponse>("PaginationResponse");
  // In these brace lists a list of key/value pairs becomes a JSON object and any other list
  // becomes an array. Here the first argument turns into {"message": {"type": "string"}} and the
  // second into ["message"]. Dropping one brace level around the type pair would give the array
  // ["type", "string"] instead of an object.
  s.Add("MessageData", Closed({{"message", {{"type", "string"}}}}, {"message"}));
  // The status is pinned to this exact text, both exclamation marks included, so the health reply
  // and this literal have to change together.
  s.Add("Health", Closed({{"status", Const("Healthy!!")}}, {"status"}));
  // Two status values are allowed, and reason is declared but left out of the required list. So
  // {"status": "ready"} fits, and so does "not ready" with a reason string, while a reason without
  // a status does not.
  s.Add("Readiness", Closed({{"status", {{"type", "string"}, {"enum", {"ready", "not ready"}}}},
                             {"reason", {{"type", "string"}}}},
                            Json::array({"status"})));

  // Identity and tenancy
  s.Body<contract::LoginRequest>("LoginRequest", &validator::LoginRules());
  s.Reply<contract::LoginResponse>("LoginResponse");
  s.Reply<contract::UserResponse>("UserResponse");
  s.Reply<contract::ListUsersResponse>("ListUsersResponse");
  // The address of the function's result is taken, so a rules function must return a reference to
  // an existing object; returning by value would not compile here. If the set keeps the pointer,
  // that object has to live as long as the set does.
  s.Body<contract::CreateUserRequest>("CreateUserRequest", &validator::CreateUserRules());
  // Create and update have separate contract types and separate rule sets, so a limit changed for
  // one must be checked against the other.
  s.Body<contract::UpdateUserRequest>("UpdateUserRequest", &validator::UpdateUserRules());
  s.Body<contract::ChangePasswordRequest>("ChangePasswordRequest",
                                          &validator::ChangePasswordRules());
  s.Reply<contract::OrganizationResponse>("OrganizationResponse");
  s.Reply<contract::CreateOrganizationResponse>("CreateOrganizationResponse");
  s.Reply<contract::ListOrganizationsResponse>("ListOrganizationsResponse");
  s.Body<contract::CreateOrganizationRequest>("CreateOrganizationRequest",
                                              &validator::CreateOrganizationRules());
  s.Body<contract::UpdateOrganizationRequest>("UpdateOrganizationRequest",
                                              &validator::UpdateOrganizationRules());
  s.Reply<contract::OutletResponse>("OutletResponse");
  s.Reply<contract::ListOutletsResponse>("ListOutletsResponse");
  // No rule set is passed, so this call describes the body from the contract type alone. A limit
  // enforced elsewhere does not reach the schema through it.
  s.Body<contract::UpdateOutletRequest>("UpdateOutletRequest");
  s.Reply<contract::OutletPrinterSettings>("OutletPrinterSettings");
  // The registered name drops "Outlet" from the type's name. Lookups and references must use the
  // shorter string.
  s.Body<contract::UpdateOutletPrinterSettingsRequest>("UpdatePrinterSettingsRequest");

  // Catalog
  s.Reply<contract::CategoryResponse>("CategoryResponse");
  s.Reply<contract::ListCategoriesResponse>("ListCategoriesResponse");
  s.Body<contract::CreateCategoryRequest>("CreateCategoryRequest",
                                          &validator::CreateCategoryRules());
  s.Body<contract::UpdateCategoryRequest>("UpdateCategoryRequest",
                                          &validator::UpdateCategoryRules());
  s.Reply<contract::ProductVariantResponse>("ProductVariantResponse");
  s.Reply<contract::ProductResponse>("ProductResponse");
  s.Reply<contract::ListProductsResponse>("ListProductsResponse");
  // A bare array rather than an object wrapping one. The element is referenced by its registered
  // name, so renaming "ProductVariantResponse" above means editing this string too, and the
  // compiler will not notice a mismatch. No minimum length is set, so an empty array fits.
  s.Add("ProductVariantList",
        Json{{"type", "array"}, {"items", SchemaRef("ProductVariantResponse")}});
  s.Body<contract::CreateProductVariantRequest>("CreateProductVariantRequest",
                                                &validator::CreateProductVariantRules());
  s.Body<contract::UpdateProductVariantRequest>("UpdateProductVariantRequest",
                                                &validator::UpdateProductVariantRules());
  s.Body<contract::CreateProductRequest>("CreateProductRequest", &validator::CreateProductRules());
  s.Body<contract::UpdateProductRequest>("UpdateProductRequest", &validator::UpdateProductRules());

  // Stock
  s.Reply<contract::InventoryResponse>("InventoryResponse");
  // Not interchangeable with ListInventoryResponse despite the similar name: this one is a plain
  // array of InventoryResponse items, while the other takes its shape from a contract type.
  s.Add("InventoryList", Json{{"type", "array"}, {"items", SchemaRef("InventoryResponse")}});
  s.Reply<contract::ListInventoryResponse>("ListInventoryResponse");
  s.Body<contract::CreateInventoryRequest>("CreateInventoryRequest",
                                           &validator::CreateInventoryRules());
  s.Body<contract::UpdateInventoryRequest>("UpdateInventoryRequest",
                                           &validator::UpdateInventoryRules());
  s.Body<contract::AdjustInventoryRequest>("AdjustInventoryRequest",
                                           &validator::AdjustInventoryRules());
  s.Reply<contract::InventoryMovementResponse>("InventoryMovementResponse");
  s.Reply<contract::ListInventoryMovementsResponse>("ListInventoryMovementsResponse");

  // Payment methods and customers
  s.Reply<contract::PaymentMethodResponse>("PaymentMethodResponse");
  // Built like the variant and inventory lists: the item schema is registered first, then
  // referenced by name.
  s.Add("PaymentMethodList",
        Json{{"type", "array"}, {"items", SchemaRef("PaymentMethodResponse")}});
  s.Reply<contract::ListPaymentMethodsResponse>("ListPaymentMethodsResponse");
  s.Body<contract::CreatePaymentMethodRequest>("CreatePaymentMethodRequest",
                                               &validator::CreatePaymentMethodRules());
  s.Body<contract::UpdatePaymentMethodRequest>("UpdatePaymentMethodRequest",
                                               &validator::UpdatePaymentMethodRules());
  s.Reply<contract::CustomerResponse>("CustomerResponse");
  s.Reply<contract::PaginatedCustomerResponse>("PaginatedCustomerResponse");
  s.Body<contract::CreateCustomerRequest>("CreateCustomerRequest",
                                          &validator::CreateCustomerRules());
  s.Body<contract::UpdateCustomerRequest>("UpdateCustomerRequest",
                                          &validator::UpdateCustomerRules());
  s.Body<contract::SetDefaultCustomerRequest>("SetDefaultCustomerRequest",
                                              &validator::SetDefaultCustomerRules());

  // Files
  s.Reply<contract::FileResponse>("FileResponse");
  s.Reply<contract::ListFilesResponse>("ListFilesResponse");
  // Registered as a form, not under the type's own name, so "UploadFileRequest" is not a key this
  // function adds.
  s.Body<contract::UploadFileRequest>("UploadFileForm", &validator::UploadFileRules());
  s.Body<contract::UpdateFileRequest>("UpdateFileRequest");

  // Orders
  s.Reply<contract::OrderItemResponse>("OrderItemResponse");
  s.Reply<contract::OrderResponse>("OrderResponse");
  s.Reply<contract::ListOrdersResponse>("ListOrdersResponse");
  s.Reply<contract::AddToOrderResponse>("AddToOrderResponse");
  s.Reply<contract::SetOrderCustomerResponse>("SetOrderCustomerResponse");
  // The five order bodies from here on pass no rule set, so their schemas come from the contract
  // types alone.
  s.Body<contract::CreateOrderItemRequest>("CreateOrderItemRequest");
  s.Body<contract::CreateOrderRequest>("CreateOrderRequest");
  s.Body<contract::AddToOrderRequest>("AddToOrderRequest");
  s.Body<contract::UpdateOrderRequest>("UpdateOrderRequest");
  s.Body<contract::SetOrderCustomerRequest>("SetOrderCustomerRequest");

  // Settlement
  s.Reply<contract::PaymentOrderItemResponse>("PaymentOrderItemResponse");
  s.Reply<contract::PaymentResponse>("PaymentResponse");
  // The rule set is not named after the request type as most are, so the pairing has to be read
  // here rather than guessed from the name.
  s.Body<contract::CreatePaymentOrderItemRequest>("CreatePaymentOrderItemRequest",
                                                  &validator::PaymentAllocationRules());
  s.Body<contract::CreatePaymentRequest>("CreatePaymentRequest", &validator::CreatePaymentRules());
  // Refunds and voids of payments, items and whole orders each have their own type and rules;
  // tightening one leaves the other registrations as they are.
  s.Body<contract::RefundPaymentRequest>("RefundPaymentRequest", &validator::RefundPaymentRules());
  s.Body<contract::VoidItemRequest>("VoidItemRequest", &validator::VoidItemRules());
  s.Body<contract::VoidOrderRequest>("VoidOrderRequest", &validator::VoidOrderRules());
  s.Body<contract::RefundOrderItemRequest>("RefundOrderItemRequest",
                                           &validator::RefundOrderItemRules());
  s.Body<contract::RefundOrderRequest>("RefundOrderRequest", &validator::RefundOrderRules());

  // Sales handed in by a till that was offline
  s.Body<contract::SyncOrderItemRequest>("SyncOrderItemRequest", &validator::SyncOrderItemRules());
  s.Body<contract::SyncPaymentRequest>("SyncPaymentRequest", &validator::SyncPaymentRules());
  s.Body<contract::SyncOrderRequest>("SyncOrderRequest", &validator::SyncOrderRules());
  // Differs from the entry above by a single "s" in the type, the name and the rules function. All
  // three must agree, or one body would be described with the other's shape or limits.
  s.Body<contract::SyncOrdersRequest>("SyncOrdersRequest", &validator::SyncOrdersRules());
  s.Reply<contract::SyncError>("SyncError");
  s.Reply<contract::SyncOrderResult>("SyncOrderResult");
  s.Reply<contract::SyncOrdersResponse>("SyncOrdersResponse");

  // The sales journal
  s.Reply<contract::JournalLineResponse>("JournalLineResponse");
  s.Reply<contract::JournalRecordResponse>("JournalRecordResponse");
  s.Reply<contract::ListJournalResponse>("ListJournalResponse");
  s.Reply<contract::VerifyJournalResponse>("VerifyJournalResponse");
  // Only says that the body is a string. Columns, separators and line endings are not described,
  // so a change in the CSV layout will not show up in this schema, and even an empty string fits.
  s.Add("JournalCsv", Json{{"type", "string"}});

  // Reports
  s.Reply<contract::PaymentMethodAnalyticsResponse>("PaymentMethodAnalyticsResponse");
  // The report section registers replies only; no request body or rule set belongs to it here.
  s.Reply<contract::SalesAnalyticsResponse>("SalesAnalyticsResponse");
  s.Reply<contract::ProductAnalyticsResponse>("ProductAnalyticsResponse");
  s.Reply<contract::DashboardAnalyticsResponse>("DashboardAnalyticsResponse");
  s.Reply<contract::ProfitLossAnalyticsResponse>("ProfitLossAnalyticsResponse");

  // Registers, their sessions and the till access
  s.Reply<contract::RegisterResponse>("RegisterResponse");
  s.Reply<contract::ListRegistersResponse>("ListRegistersResponse");
  s.Reply<contract::DeleteRegisterResponse>("DeleteRegisterResponse");
  s.Body<contract::CreateRegisterRequest>("CreateRegisterRequest",
                                          &validator::CreateRegisterRules());
  s.Body<contract::UpdateRegisterRequest>("UpdateRegisterRequest",
                                          &validator::UpdateRegisterRules());
  s.Reply<contract::TillAccessResponse>("TillAccessResponse");
  s.Body<contract::TillAccessRequest>("TillAccessRequest", &validator::TillAccessRules());
  // Registered without a "Response" ending, as its contract type is named, so a reference has to
  // use this exact string.
  s.Reply<contract::SessionReport>("SessionReport");
  s.Reply<contract::RegisterSessionResponse>("RegisterSessionResponse");
  s.Reply<contract::ListRegisterSessionsResponse>("ListRegisterSessionsResponse");
  s.Reply<contract::CashMovementResponse>("CashMovementResponse");
  s.Body<contract::OpenRegisterSessionRequest>("OpenRegisterSessionRequest",
                                               &validator::OpenRegisterSessionRules());
  // The rules function leaves out the "Create" that the request type carries; the two are paired
  // only by this call.
  s.Body<contract::CreateCashMovementRequest>("CreateCashMovementRequest",
                                              &validator::CashMovementRules());
  s.Body<contract::CloseRegisterSessionRequest>("CloseRegisterSessionRequest",
                                                &validator::CloseRegisterSessionRules());
}

}  // namespace korvel::router
