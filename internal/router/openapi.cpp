#include "internal/router/openapi.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>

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
#include "internal/contract/user.h"
#include "internal/util/fields.h"

namespace korvel::router {

using contract::Json;

namespace {

Json Ref(std::string_view name) {
  return Json{{"$ref", "#/components/schemas/" + std::string(name)}};
}

// ---- reply schemas, derived from a sample of each record ----

// The schema of a key a record writes as null when it has no value: ids are UUID texts,
// configuration and metadata objects, everything else text (true of every record here).
Json Nullable(std::string_view key) {
  if (key.ends_with("_id"))
    return Json{{"type", Json::array({"string", "null"})}, {"format", "uuid"}};
  if (key == "configuration" || key == "metadata") {
    return Json{{"type", Json::array({"object", "null"})}};
  }
  return Json{{"type", Json::array({"string", "null"})}};
}

// The schema of a JSON value as a record writes it: every key it writes is required unless
// listed in `optional`. Texts that look like ids or times get their format. A null in the
// sample is a value the record may leave empty (see Nullable).
Json Infer(const Json& sample, const std::vector<std::string>& optional = {}) {
  static const RE2 kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  static const RE2 kTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))");
  switch (sample.type()) {
    case Json::value_t::object: {
      if (sample.empty()) return Json{{"type", "object"}};  // free-form (metadata and such)
      Json properties = Json::object();
      Json required = Json::array();
      for (const auto& [key, value] : sample.items()) {
        properties[key] = value.is_null() ? Nullable(key) : Infer(value);
        if (std::find(optional.begin(), optional.end(), key) == optional.end()) {
          required.push_back(key);
        }
      }
      return Json{{"type", "object"}, {"properties", properties}, {"required", required}};
    }
    case Json::value_t::array:
      if (sample.empty()) return Json{{"type", "array"}};
      return Json{{"type", "array"}, {"items", Infer(sample.front())}};
    case Json::value_t::string: {
      Json s{{"type", "string"}};
      const std::string& text = sample.get_ref<const std::string&>();
      if (RE2::FullMatch(text, kUuid)) s["format"] = "uuid";
      if (RE2::FullMatch(text, kTime)) s["format"] = "date-time";
      return s;
    }
    case Json::value_t::boolean:
      return Json{{"type", "boolean"}};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return Json{{"type", "integer"}};
    case Json::value_t::number_float:
      return Json{{"type", "number"}};
    default:
      // null: a value the record leaves empty here; its type is not fixed by the sample.
      return Json{{"description", "may be null"}};
  }
}

// A record schema whose list members reference the record schema instead of repeating it.
Json InferList(const Json& sample, std::string_view list_key, std::string_view item_schema) {
  Json schema = Infer(sample);
  schema["properties"][std::string(list_key)] =
      Json{{"type", "array"}, {"items", Ref(item_schema)}};
  return schema;
}

template <class T>
Json Sample() {
  if constexpr (fields::HasFields<T>) {
    return fields::ToJson(T{});
  } else {
    return T{}.ToJson();
  }
}

template <class T>
Json ToJsonOf(const T& record) {
  if constexpr (fields::HasFields<T>) {
    return fields::ToJson(record);
  } else {
    return record.ToJson();
  }
}

// ---- request schemas, written out: the binders read these keys ----

// "name:string! id:uuid tags:[Other] extra:object": `!` marks a required key; a type in
// brackets is a list of a component schema.
Json Body(std::string_view fields) {
  Json properties = Json::object();
  Json required = Json::array();
  size_t pos = 0;
  while (pos < fields.size()) {
    size_t end = fields.find(' ', pos);
    if (end == std::string_view::npos) end = fields.size();
    std::string_view field = fields.substr(pos, end - pos);
    pos = end + 1;
    if (field.empty()) continue;
    size_t colon = field.find(':');
    std::string name(field.substr(0, colon));
    std::string type(field.substr(colon + 1));
    if (!type.empty() && type.back() == '!') {
      type.pop_back();
      required.push_back(name);
    }
    Json schema;
    if (type == "uuid") {
      schema = Json{{"type", "string"}, {"format", "uuid"}};
    } else if (type.front() == '[') {
      schema = Json{{"type", "array"}, {"items", Ref(type.substr(1, type.size() - 2))}};
    } else {
      schema = Json{{"type", type}};
    }
    properties[name] = std::move(schema);
  }
  Json out{{"type", "object"}, {"properties", properties}};
  if (!required.empty()) out["required"] = required;
  return out;
}

}  // namespace

std::string OpenApiPath(std::string_view pattern) {
  std::string out;
  size_t pos = 0;
  while (pos < pattern.size()) {
    size_t slash = pattern.find('/', pos + 1);
    if (slash == std::string_view::npos) slash = pattern.size();
    std::string_view segment = pattern.substr(pos, slash - pos);  // "/name" or "/:param"
    if (segment.size() > 1 && segment[1] == ':') {
      out += "/{" + std::string(segment.substr(2)) + "}";
    } else {
      out += segment;
    }
    pos = slash;
  }
  return out.empty() ? "/" : out;
}

Json ApiSchemas() {
  Json s = Json::object();
  // Frame
  s["ResponseError"] = Infer(Json{{"code", ""}, {"entity", ""}, {"cause", ""}});
  s["ErrorEnvelope"] =
      Json{{"type", "object"},
           {"description", "A failure: the first entry of errors decides the status."},
           {"properties",
            {{"success", {{"const", false}}},
             {"data", {{"type", "null"}}},
             {"errors", {{"type", "array"}, {"minItems", 1}, {"items", Ref("ResponseError")}}}}},
           {"required", {"success", "data", "errors"}}};
  s["ErrorResponse"] = Json{{"type", "object"},
                            {"properties",
                             {{"error", {{"type", "string"}}},
                              {"message", {{"type", "string"}}},
                              {"details", {{"type", "object"}}},
                              {"code", {{"type", "integer"}}}}},
                            {"required", {"error", "message", "code"}}};
  s["SuccessResponse"] =
      Json{{"type", "object"},
           {"properties", {{"message", {{"type", "string"}}}, {"data", Json::object()}}},
           {"required", Json::array({"message"})}};
  s["MessageData"] = Infer(Json{{"message", ""}});
  s["Health"] = Infer(Json{{"status", "Healthy!!"}});
  s["Readiness"] = Json{{"type", "object"},
                        {"properties",
                         {{"status", {{"type", "string"}, {"enum", {"ready", "not ready"}}}},
                          {"reason", {{"type", "string"}}}}},
                        {"required", Json::array({"status"})}};

  // Identity and tenancy
  s["LoginRequest"] = Body("email:string! password:string!");
  s["LoginResponse"] = Infer(Sample<contract::LoginResponse>());
  s["UserResponse"] = Infer(Sample<contract::UserResponse>());
  {
    contract::ListUsersResponse list;
    list.users.emplace_back();
    s["ListUsersResponse"] = InferList(list.ToJson(), "users", "UserResponse");
  }
  s["CreateUserRequest"] = Body(
      "organization_id:uuid outlet_id:uuid name:string! email:string! password:string! "
      "role:string! permissions:object");
  s["UpdateUserRequest"] = Body(
      "name:string email:string role:string outlet_id:uuid is_active:boolean permissions:object");
  s["ChangePasswordRequest"] = Body("current_password:string! new_password:string!");
  s["OrganizationResponse"] = Infer(Sample<contract::OrganizationResponse>());
  s["CreateOrganizationResponse"] = Infer(Sample<contract::CreateOrganizationResponse>());
  {
    contract::ListOrganizationsResponse list;
    list.organizations.emplace_back();
    s["ListOrganizationsResponse"] =
        InferList(list.ToJson(), "organizations", "OrganizationResponse");
  }
  s["CreateOrganizationRequest"] = Body(
      "organization_name:string! organization_email:string organization_phone_number:string "
      "plan_type:string! admin_name:string! admin_email:string! admin_password:string! "
      "outlet_name:string! outlet_address:string outlet_timezone:string outlet_currency:string!");
  s["UpdateOrganizationRequest"] =
      Body("name:string email:string phone_number:string plan_type:string");
  s["OutletResponse"] = Infer(Sample<contract::OutletResponse>());
  {
    contract::ListOutletsResponse list;
    list.outlets.emplace_back();
    s["ListOutletsResponse"] = InferList(list.ToJson(), "outlets", "OutletResponse");
  }
  s["UpdateOutletRequest"] =
      Body("name:string address:string phone_number:string tax_rate:number is_active:boolean");
  s["OutletPrinterSettings"] = Infer(Sample<contract::OutletPrinterSettings>());
  s["PrinterSettingsReply"] = Json{
      {"type", "object"},
      {"properties", {{"message", {{"type", "string"}}}, {"data", Ref("OutletPrinterSettings")}}},
      {"required", {"message", "data"}}};
  s["UpdatePrinterSettingsRequest"] = Body(
      "outlet_name:string address:string phone_number:string paper_size:string footer:string "
      "footer_hashtag:string");

  // Catalog
  s["CategoryResponse"] = Infer(Sample<contract::CategoryResponse>());
  {
    contract::ListCategoriesResponse list;
    list.categories.emplace_back();
    s["ListCategoriesResponse"] = InferList(ToJsonOf(list), "categories", "CategoryResponse");
  }
  s["CreateCategoryRequest"] =
      Body("name:string! description:string business_type:string metadata:object");
  s["UpdateCategoryRequest"] =
      Body("name:string description:string business_type:string metadata:object");
  {
    contract::ProductResponse product;
    product.ProductVariants.emplace_back();
    Json schema = Infer(ToJsonOf(product), {"variants"});
    s["ProductResponse"] = std::move(schema);
    contract::ListProductsResponse list;
    list.products.emplace_back();
    s["ListProductsResponse"] = InferList(ToJsonOf(list), "products", "ProductResponse");
  }
  s["CreateProductVariantRequest"] =
      Body("name:string! price_modifier:number cost:number metadata:object");
  s["UpdateProductVariantRequest"] =
      Body("name:string price_modifier:number cost:number metadata:object");
  s["ProductVariantResponse"] = Infer(Sample<contract::ProductVariantResponse>());
  s["ProductVariantList"] = Json{{"type", "array"}, {"items", Ref("ProductVariantResponse")}};
  s["CreateProductRequest"] = Body(
      "category_id:uuid! sku:string name:string! description:string price:number! cost:number "
      "business_type:string image_url:string printer_type:string metadata:object "
      "is_active:boolean variants:[CreateProductVariantRequest] initial_stock:integer "
      "reorder_level:integer create_inventory:boolean");
  s["UpdateProductRequest"] = Body(
      "category_id:uuid sku:string name:string description:string price:number cost:number "
      "business_type:string image_url:string printer_type:string metadata:object "
      "is_active:boolean reorder_level:integer");

  // Stock
  s["InventoryResponse"] = Infer(Sample<contract::InventoryResponse>());
  s["InventoryList"] = Json{{"type", "array"}, {"items", Ref("InventoryResponse")}};
  {
    contract::ListInventoryResponse list;
    list.inventory.emplace_back();
    s["ListInventoryResponse"] = InferList(list.ToJson(), "inventory", "InventoryResponse");
  }
  s["CreateInventoryRequest"] =
      Body("outlet_id:uuid! product_id:uuid! quantity:integer reorder_level:integer");
  s["UpdateInventoryRequest"] = Body("quantity:integer reorder_level:integer");
  s["AdjustInventoryRequest"] =
      Body("product_id:uuid! outlet_id:uuid! delta:integer! reason:string!");
  s["InventoryMovementResponse"] = Infer(Sample<contract::InventoryMovementResponse>());
  {
    contract::ListInventoryMovementsResponse list;
    list.movements.emplace_back();
    s["ListInventoryMovementsResponse"] =
        InferList(list.ToJson(), "movements", "InventoryMovementResponse");
  }

  // Payment methods and customers
  s["PaymentMethodResponse"] = Infer(Sample<contract::PaymentMethodResponse>());
  s["PaymentMethodList"] = Json{{"type", "array"}, {"items", Ref("PaymentMethodResponse")}};
  {
    contract::ListPaymentMethodsResponse list;
    list.payment_methods.emplace_back();
    s["ListPaymentMethodsResponse"] =
        InferList(list.ToJson(), "payment_methods", "PaymentMethodResponse");
  }
  s["CreatePaymentMethodRequest"] = Body(
      "organization_id:uuid name:string! type:string! processor:string configuration:object "
      "is_active:boolean");
  s["UpdatePaymentMethodRequest"] =
      Body("name:string type:string processor:string configuration:object is_active:boolean");
  s["CustomerResponse"] = Infer(Sample<contract::CustomerResponse>());
  {
    contract::PaginatedCustomerResponse list;
    list.data.emplace_back();
    s["PaginatedCustomerResponse"] = InferList(list.ToJson(), "data", "CustomerResponse");
  }
  s["CreateCustomerRequest"] = Body("name:string! email:string phone:string address:string");
  s["UpdateCustomerRequest"] =
      Body("name:string email:string phone:string address:string is_active:boolean");
  s["SetDefaultCustomerRequest"] = Body("customer_id:uuid!");

  // Files
  s["FileResponse"] = Infer(Sample<contract::FileResponse>(), {"metadata"});
  s["FileResponse"]["properties"]["metadata"] = Json{{"type", "object"}};
  {
    contract::ListFilesResponse list;
    list.files.emplace_back();
    s["ListFilesResponse"] = InferList(list.ToJson(), "files", "FileResponse");
  }
  s["UploadFileForm"] = Body("file:string! file_type:string! is_public:boolean");
  s["UploadFileForm"]["properties"]["file"]["format"] = "binary";
  s["UpdateFileRequest"] = Body("is_public:boolean metadata:object");

  // Orders
  s["OrderItemResponse"] = Infer(Sample<contract::OrderItemResponse>());
  s["OrderResponse"] = Infer(Sample<contract::OrderResponse>());
  {
    contract::ListOrdersResponse list;
    list.orders.emplace_back();
    s["ListOrdersResponse"] = InferList(ToJsonOf(list), "orders", "OrderResponse");
  }
  s["AddToOrderResponse"] = Infer(Sample<contract::AddToOrderResponse>());
  s["SetOrderCustomerResponse"] = Infer(Sample<contract::SetOrderCustomerResponse>());
  s["CreateOrderItemRequest"] = Body(
      "product_id:uuid! product_variant_id:uuid quantity:integer! unit_price:number "
      "modifiers:array notes:string metadata:object");
  s["CreateOrderRequest"] = Body(
      "outlet_id:uuid! user_id:uuid table_number:string order_type:string! notes:string "
      "order_items:[CreateOrderItemRequest] customer_name:string");
  s["AddToOrderRequest"] =
      Body("order_items:[CreateOrderItemRequest] notes:string metadata:object");
  s["UpdateOrderRequest"] =
      Body("table_number:string status:string discount_amount:number notes:string metadata:object");
  s["SetOrderCustomerRequest"] = Body("customer_id:uuid!");

  // Settlement
  s["PaymentOrderItemResponse"] = Infer(Sample<contract::PaymentOrderItemResponse>());
  s["PaymentResponse"] = Infer(Sample<contract::PaymentResponse>());
  s["CreatePaymentOrderItemRequest"] = Body("order_item_id:uuid! amount:number!");
  s["CreatePaymentRequest"] = Body(
      "order_id:uuid! payment_method_id:uuid! amount:number! transaction_id:string "
      "split_number:integer split_total:integer split_description:string "
      "payment_order_items:[CreatePaymentOrderItemRequest] metadata:object");
  s["RefundPaymentRequest"] = Body("refund_amount:number! reason:string");
  s["VoidItemRequest"] = Body("order_item_id:uuid! quantity:integer!");
  s["VoidOrderRequest"] =
      Body("order_id:uuid! reason:string! type:string! items:[VoidItemRequest]");
  s["RefundOrderItemRequest"] =
      Body("order_item_id:uuid! refund_quantity:integer refund_amount:number reason:string");
  s["RefundOrderRequest"] =
      Body("reason:string refund_amount:number order_items:[RefundOrderItemRequest]");

  // Sales journal
  {
    // The order figures are null in a record of another kind.
    contract::JournalRecordResponse record;
    record.lines.emplace_back();
    s["JournalRecordResponse"] = Infer(ToJsonOf(record));
    contract::ListJournalResponse list;
    list.records.emplace_back();
    s["ListJournalResponse"] = InferList(ToJsonOf(list), "records", "JournalRecordResponse");
    s["ListJournalResponse"]["properties"]["next_from_seq"] =
        Json{{"type", Json::array({"integer", "null"})}};
    contract::VerifyJournalResponse verdict;
    verdict.last_seq = 0;
    verdict.last_hash.emplace();
    verdict.first_bad_seq = 0;
    verdict.reason.emplace();
    s["VerifyJournalResponse"] =
        Infer(ToJsonOf(verdict), {"last_seq", "last_hash", "first_bad_seq", "reason"});
  }
  s["JournalCsv"] = Json{{"type", "string"}};

  // Reports
  s["PaymentMethodAnalyticsResponse"] = Infer(Sample<contract::PaymentMethodAnalyticsResponse>());
  s["SalesAnalyticsResponse"] = Infer(Sample<contract::SalesAnalyticsResponse>());
  s["ProductAnalyticsResponse"] = Infer(Sample<contract::ProductAnalyticsResponse>());
  s["DashboardAnalyticsResponse"] = Infer(Sample<contract::DashboardAnalyticsResponse>());
  s["ProfitLossAnalyticsResponse"] = Infer(Sample<contract::ProfitLossAnalyticsResponse>());
  return s;
}

namespace {

std::string AccessText(const http::RouteDoc& doc) {
  switch (doc.access) {
    case http::Access::kPublic:
      return "Access: public.";
    case http::Access::kOwnToken:
      return "Access: bearer token, checked by the operation itself.";
    case http::Access::kToken:
      return "Access: bearer token of any signed-in user.";
    case http::Access::kRoles: {
      std::string roles;
      for (size_t i = 0; i < doc.roles.size(); ++i) {
        if (i) roles += i + 1 == doc.roles.size() ? " or " : ", ";
        roles += doc.roles[i];
      }
      return "Access: bearer token of a user with the role " + roles + ".";
    }
  }
  return "";
}

Json JsonContent(const Json& schema, const std::string& type = "application/json") {
  return Json{{type, {{"schema", schema}}}};
}

Json SuccessEnvelope(const std::string& data_schema) {
  return Json{{"type", "object"},
              {"properties",
               {{"success", {{"const", true}}},
                {"data", data_schema.empty() ? Json::object() : Ref(data_schema)},
                {"errors", {{"type", "null"}}}}},
              {"required", {"success", "data", "errors"}}};
}

Json Responses(const http::Route& route, const http::RouteDoc& doc) {
  Json responses = Json::object();
  std::string ok = std::to_string(doc.status);
  Json reply_schema = doc.reply.empty() ? Json::object() : Ref(doc.reply);
  switch (doc.shape) {
    case http::ReplyShape::kEnvelope:
      responses[ok] = {{"description", "Success envelope"},
                       {"content", JsonContent(SuccessEnvelope(doc.reply))}};
      responses["400"] = {{"description", "Rejected request"},
                          {"content", JsonContent(Ref("ErrorEnvelope"))}};
      responses["500"] = {{"description", "Failure inside the service"},
                          {"content", JsonContent(Ref("ErrorEnvelope"))}};
      for (const auto& [status, meaning] : doc.refusals) {
        responses[std::to_string(status)] = {{"description", meaning},
                                             {"content", JsonContent(Ref("ErrorEnvelope"))}};
      }
      break;
    case http::ReplyShape::kDirect:
      responses[ok] = {{"description", "Success"}, {"content", JsonContent(reply_schema)}};
      responses["default"] = {{"description", "Error"},
                              {"content", JsonContent(Ref("ErrorResponse"))}};
      break;
    case http::ReplyShape::kTransformer:
      responses[ok] = {{"description", "Success"}, {"content", JsonContent(reply_schema)}};
      responses["default"] = {{"description", "Error"}, {"content", JsonContent(Json::object())}};
      break;
    case http::ReplyShape::kRaw:
      responses[ok] = {
          {"description", "Success"},
          {"content", JsonContent(doc.content_type == "application/json" ? reply_schema
                                                                         : Json{{"type", "string"}},
                                  doc.content_type)}};
      break;
  }
  if (route.body_limit > 0 && !doc.body.empty()) {
    responses["413"] = {{"description", "Request body too large"},
                        {"content", JsonContent(Ref("ErrorEnvelope"))}};
  }
  if (doc.access != http::Access::kPublic) {
    responses["401"] = {{"description", "Missing, invalid or expired token"},
                        {"content", JsonContent(Ref("ErrorResponse"))}};
  }
  if (doc.access == http::Access::kRoles) {
    responses["403"] = {{"description", "The caller's role may not use this route"},
                        {"content", JsonContent(Ref("ErrorResponse"))}};
  }
  return responses;
}

std::string OperationId(const http::Route& route) {
  std::string id = route.method;
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (char c : route.pattern) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      id += c;
    } else if (c == '/' || c == '-' || c == '_') {
      id += '_';
    }
  }
  return id;
}

// The first segment after /api/v1, or the root segment: "users", "inventory", "health".
std::string Tag(const std::string& pattern) {
  std::string_view path = pattern;
  constexpr std::string_view kApi = "/api/v1/";
  if (path.starts_with(kApi)) path.remove_prefix(kApi.size());
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(path.substr(0, path.find('/')));
}

Json Operation(const http::Route& route, const http::RouteDoc& doc) {
  Json op = Json::object();
  op["operationId"] = OperationId(route);
  op["summary"] = doc.summary;
  op["description"] = AccessText(doc);
  op["tags"] = Json::array({Tag(route.pattern)});
  if (doc.access == http::Access::kPublic) {
    op["security"] = Json::array();
  } else {
    op["security"] = Json::array({Json{{"bearerAuth", Json::array()}}});
  }
  Json parameters = Json::array();
  for (const auto& name : route.param_names) {
    parameters.push_back({{"name", name},
                          {"in", "path"},
                          {"required", true},
                          {"schema", {{"type", "string"}, {"format", "uuid"}}}});
  }
  for (const auto& q : doc.query) {
    Json p{{"name", q.name}, {"in", "query"}, {"required", false}, {"schema", {{"type", q.type}}}};
    if (!q.description.empty()) p["description"] = q.description;
    parameters.push_back(std::move(p));
  }
  if (!parameters.empty()) op["parameters"] = std::move(parameters);
  if (!doc.body.empty()) {
    op["requestBody"] = {{"required", true},
                         {"content", JsonContent(Ref(doc.body), doc.body_content_type)}};
  }
  op["responses"] = Responses(route, doc);
  return op;
}

}  // namespace

Json BuildApiDocument(const http::Engine& engine) {
  Json doc = Json::object();
  doc["openapi"] = "3.1.0";
  doc["info"] = {
      {"title", "Korvel POS API"},
      {"version", "1.0.0"},
      {"description",
       "The back end of the Korvel point-of-sale product. Records are scoped to the caller's "
       "organization. Lists take page (from 1) and limit (at most 100)."}};
  Json paths = Json::object();
  for (const http::Route* route : engine.Routes()) {
    if (!route->doc) continue;
    const http::RouteDoc* entry = &*route->doc;
    std::string method = route->method;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    paths[OpenApiPath(route->pattern)][method] = Operation(*route, *entry);
  }
  doc["paths"] = std::move(paths);
  doc["components"] = {
      {"securitySchemes",
       {{"bearerAuth",
         {{"type", "http"},
          {"scheme", "bearer"},
          {"bearerFormat", "JWT"},
          {"description", "The access token of POST /api/v1/auth/login (HS256, 24 hours)."}}}}},
      {"schemas", ApiSchemas()}};
  return doc;
}

}  // namespace korvel::router
