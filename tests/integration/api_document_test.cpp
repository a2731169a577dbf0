// The published API document against the route table the application really serves: every
// route has its entry and every entry is served, and the document is well-formed OpenAPI 3.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "config/config.h"
#include "internal/app/app.h"
#include "internal/router/openapi.h"
#include "tests/support/test_database.h"

namespace {

using nlohmann::json;

// Builds one application over a test database, asks its engine for the published document as a
// client would, and parses the reply once for the whole suite. The tests then read that shared
// JSON: one compares it with the engine's route table in both directions, one walks its structure,
// and the others pin chosen operations and schemas to literal expectations. SetUpTestSuite must
// have run through before a test can use the static pointers, and TearDownTestSuite frees them.
// The expectations are written out by hand, so a deliberate change to a route, a rule or a reply
// shape has to be made here too.
class ApiDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new korvel::testing::TestDatabase();
    config_ = new korvel::config::Config();
    config_->jwt.token.secret = "document-test";
    // The route comparison expects "get /metrics" among the served routes, so metrics are switched
    // on before Initialize reads the configuration.
    config_->server.metrics_enabled = true;
    app_ = new korvel::app::App(database_->Db());
    auto init = app_->Initialize(*config_);
    // A failed ASSERT returns from this function at once, leaving engine_ and document_ null.
    // Teardown can still run then, because deleting a null pointer does nothing.
    ASSERT_TRUE(init) << init.error().message;
    // release() hands the engine to the raw static pointer, so from here on TearDownTestSuite is
    // what frees it.
    engine_ = app_->NewEngine().release();
    korvel::http::Request req;
    req.method = "GET";
    req.path = "/api/v1/openapi.json";
    korvel::http::Response res;
    // The request goes straight into the engine, without a socket, and the reply is read back from
    // res.
    engine_->ServeHTTP(req, res);
    ASSERT_EQ(res.status, 200) << res.body;
    // parse throws on text that is not JSON. The parentheses matter: with braces the parsed value
    // could be wrapped in a one-element array.
    document_ = new json(json::parse(res.body));
  }
  // Frees in the reverse order of creation. The application was built over the database's Db(), so
  // the database has to outlive it.
  static void TearDownTestSuite() {
    delete document_;
    delete engine_;
    delete app_;
    delete config_;
    delete database_;
  }

  // Brings a route's method into the form of the document's operation keys, for example "GET" to
  // "get". The lambda takes an unsigned char because tolower is undefined for negative char
  // values. The argument is a copy, so the route itself stays unchanged.
  static std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }

  // Static pointers rather than objects: construction waits until SetUpTestSuite, and the one set
  // of objects serves the whole suite instead of being rebuilt for each test.
  static korvel::testing::TestDatabase* database_;
  static korvel::config::Config* config_;
  static korvel::app::App* app_;
  static korvel::http::Engine* engine_;
  static json* document_;
};
korvel::testing::TestDatabase* ApiDocumentTest::database_ = nullptr;
korvel::config::Config* ApiDocumentTest::config_ = nullptr;
korvel::app::App* ApiDocumentTest::app_ = nullptr;
korvel::http::Engine* ApiDocumentTest::engine_ = nullptr;
json* ApiDocumentTest::document_ = nullptr;

// Collects the served routes as "method path" strings, such as "get /health", while looking each
// one up in the document, then walks the document and looks each operation up in that set.
TEST_F(ApiDocumentTest, EveryServedRouteIsDocumentedAndEveryEntryIsServed) {
  const json& paths = (*document_)["paths"];
  std::set<std::string> served;
  for (const auto* route : engine_->Routes()) {
    // The converted pattern is the lookup key. The failure text prints the raw pattern instead,
    // which is what the registration holds.
    std::string path = korvel::router::OpenApiPath(route->pattern);
    std::string method = Lower(route->method);
    served.insert(method + " " + path);
    // paths is const, and operator[] on a const json needs the key to be there, so contains is
    // asked first and && stops before the lookup.
    EXPECT_TRUE(paths.contains(path) && paths[path].contains(method))
        << route->method << " " << route->pattern
        << " is served but has no entry: add .Doc({...}) to its registration";
  }
  for (const auto& [path, operations] : paths.items()) {
    for (const auto& [method, operation] : operations.items()) {
      // A path item may hold these keys beside its operations. Without the skip, "parameters"
      // would be taken for a method and reported as not served.
      if (method == "parameters" || method == "summary" || method == "description") continue;
      EXPECT_TRUE(served.contains(method + " " + path))
          << method << " " << path << " is documented but not served";
    }
  }
  // The frame's own routes are part of the table.
  for (const char* route : {"get /health", "get /ready", "get /metrics", "get /api/v1/openapi.json",
                            "post /api/v1/auth/login", "get /api/v1/customers/default"}) {
    // Both loops would still pass if a route vanished from the table and the document together.
    // These fixed names catch that.
    EXPECT_TRUE(served.contains(route)) << route;
  }
}

TEST_F(ApiDocumentTest, DocumentIsWellFormedOpenApi) {
  const json& doc = *document_;
  EXPECT_EQ(doc["openapi"], "3.1.0");
  // The object checks are ASSERTs where later lines index into the value; going on with another
  // type would throw instead of giving a readable failure.
  ASSERT_TRUE(doc["info"].is_object());
  EXPECT_TRUE(doc["info"]["title"].is_string());
  EXPECT_TRUE(doc["info"]["version"].is_string());
  ASSERT_TRUE(doc["paths"].is_object());
  const json& schemas = doc["components"]["schemas"];
  ASSERT_TRUE(schemas.is_object());
  const json& schemes = doc["components"]["securitySchemes"];
  EXPECT_EQ(schemes["bearerAuth"]["type"], "http");
  EXPECT_EQ(schemes["bearerAuth"]["scheme"], "bearer");

  // Every $ref anywhere resolves to a component (schema, response, header or parameter).
  std::function<void(const json&, const std::string&)> check_refs = [&](const json& node,
                                                                        const std::string& where) {
    // The walker is held in a std::function so that the lambda can call itself by name. where
    // grows by one key per object level, for example "/paths/~" style nesting without escaping,
    // and stays the same for array elements. Scalars end the recursion.
    if (node.is_object()) {
      if (node.contains("$ref")) {
        std::string ref = node["$ref"];
        const std::string prefix = "#/components/";
        // rfind with position 0 can match only at the start, so this is a "begins with" test. A
        // failure returns from this one call of the lambda; the siblings of the node are still
        // walked.
        ASSERT_EQ(ref.rfind(prefix, 0), 0u) << where << ": " << ref;
        std::string rest = ref.substr(prefix.size());
        // For "#/components/schemas/LoginRequest" the rest is "schemas/LoginRequest", the section
        // "schemas" and the name "LoginRequest".
        std::string section = rest.substr(0, rest.find('/'));
        std::string name = rest.substr(rest.find('/') + 1);
        EXPECT_TRUE(doc["components"][section].contains(name)) << where << ": " << ref;
      }
      for (const auto& [key, value] : node.items()) check_refs(value, where + "/" + key);
    } else if (node.is_array()) {
      for (const auto& value : node) check_refs(value, where);
    }
  };
  check_refs(doc, "");

  // Each key of a path item must be in this set, so a path-level "parameters" or "summary" fails
  // here although the route comparison passes over it.
  const std::set<std::string> kMethods{"get", "put", "post", "delete", "options", "head", "patch"};
  // Declared outside the path loop, since an operationId must be unique across the whole document
  // and not just within its path.
  std::set<std::string> operation_ids;
  for (const auto& [path, item] : doc["paths"].items()) {
    ASSERT_EQ(path.front(), '/') << path;
    // The {name} templates of the path, which each operation must declare.
    std::set<std::string> templates;
    // Takes the text between each pair of braces: "/api/v1/products/{id}/variants/{variant_id}"
    // yields "id" and "variant_id". The search resumes at the closing brace, so the same template
    // is not found twice.
    for (size_t open = path.find('{'); open != std::string::npos; open = path.find('{', open)) {
      size_t close = path.find('}', open);
      templates.insert(path.substr(open + 1, close - open - 1));
      open = close;
    }
    for (const auto& [method, op] : item.items()) {
      SCOPED_TRACE(method + " " + path);
      ASSERT_TRUE(kMethods.contains(method));
      ASSERT_TRUE(op["operationId"].is_string());
      // insert returns a pair whose second member is false when the id was already in the set,
      // which is how a duplicate shows.
      EXPECT_TRUE(operation_ids.insert(op["operationId"]).second) << "duplicate operationId";
      // value() supplies "" for a missing key, so an absent summary fails as an expectation, just
      // like an empty one. The description below works the same way: without the "Access: " text,
      // find returns npos.
      EXPECT_FALSE(op.value("summary", "").empty());
      EXPECT_NE(op.value("description", "").find("Access: "), std::string::npos);
      ASSERT_TRUE(op["responses"].is_object());
      EXPECT_FALSE(op["responses"].empty());
      for (const auto& [status, response] : op["responses"].items()) {
        // Accepts "default" or three characters that start with a digit. "200" passes, and so does
        // a range such as "4XX", because the last two characters are not looked at.
        EXPECT_TRUE(status == "default" || (status.size() == 3 && std::isdigit(status[0])))
            << status;
        // A reply may be written in place or refer to a shared one. The reference is followed one
        // step by cutting off its prefix, and the description is then required of the reply it
        // points to.
        const json& shown =
            response.contains("$ref")
                ? doc["components"]["responses"][response["$ref"].get<std::string>().substr(
                      std::string("#/components/responses/").size())]
                : response;
        EXPECT_TRUE(shown.contains("description") && shown["description"].is_string()) << status;
      }
      std::set<std::string> declared;
      // p is a copy on purpose: a reference to a shared parameter is replaced below by the
      // parameter itself, and the document must stay unchanged. An operation without parameters
      // gives an empty array and skips the loop.
      for (json p : op.value("parameters", json::array())) {
        if (p.contains("$ref")) {
          std::string ref = p["$ref"];
          // The text after the last slash is the component's name, so
          // "#/components/parameters/DebugId" looks up "DebugId".
          p = doc["components"]["parameters"][ref.substr(ref.rfind('/') + 1)];
        }
        ASSERT_TRUE(p["name"].is_string());
        std::string in = p["in"];
        EXPECT_TRUE(in == "path" || in == "query" || in == "header") << in;
        EXPECT_TRUE(p.contains("schema"));
        if (in == "path") {
          // OpenAPI demands required: true for path parameters, since a path cannot be matched
          // with a piece left out.
          EXPECT_EQ(p["required"], true);
          declared.insert(p["name"]);
        }
      }
      // Comparing whole sets catches both mistakes: a template that no parameter declares, and a
      // path parameter that the path does not contain. A path without templates compares two empty
      // sets.
      EXPECT_EQ(declared, templates);
      // A guarded route asks for the bearer scheme and names its roles.
      ASSERT_TRUE(op["security"].is_array());
      for (const auto& requirement : op["security"]) {
        for (const auto& [scheme, scopes] : requirement.items()) {
          EXPECT_TRUE(schemes.contains(scheme)) << scheme;
        }
      }
      if (op.contains("requestBody")) {
        EXPECT_TRUE(op["requestBody"]["content"].is_object());
      }
    }
  }
}

// Pins a sample of operations by hand, then the parameters of one list, then the error codes of
// chosen refusals.
TEST_F(ApiDocumentTest, EntriesTellAccessBodiesAndReplies) {
  const json& paths = (*document_)["paths"];
  struct Case {
    std::string method, path;
    // False expects an empty security array, not a missing one.
    bool secured;
    std::string access_mentions;  // a text the description must hold
    std::string body;             // request body schema, "" for none
    std::string success;          // status of the success reply
  };
  // The rows mix public, signed-in, role-bound and self-checking operations, with and without a
  // body. Creating a user is the row that answers 201 instead of 200.
  const std::vector<Case> cases = {
      {"post", "/api/v1/auth/login", false, "public", "LoginRequest", "200"},
      {"post", "/api/v1/organizations", false, "public", "CreateOrganizationRequest", "200"},
      {"get", "/api/v1/organizations", true, "superadmin", "", "200"},
      {"post", "/api/v1/users", true, "admin or manager", "CreateUserRequest", "201"},
      {"put", "/api/v1/users/{id}/password", true, "any signed-in user", "ChangePasswordRequest",
       "200"},
      {"get", "/api/v1/auth/profile", true, "checked by the operation itself", "", "200"},
      {"post", "/api/v1/inventory/adjust", true, "admin or manager", "AdjustInventoryRequest",
       "200"},
      {"get", "/ready", false, "public", "", "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    // Stops the test before the const lookups below, which need both keys to exist.
    ASSERT_TRUE(paths.contains(c.path) && paths[c.path].contains(c.method));
    const json& op = paths[c.path][c.method];
    EXPECT_EQ(!op["security"].empty(), c.secured);
    EXPECT_NE(op["description"].get<std::string>().find(c.access_mentions), std::string::npos)
        << op["description"];
    if (c.body.empty()) {
      EXPECT_FALSE(op.contains("requestBody"));
    } else {
      // The body must refer to the named component rather than repeat its schema in place:
      // "LoginRequest" expects "#/components/schemas/LoginRequest".
      EXPECT_EQ(op["requestBody"]["content"]["application/json"]["schema"]["$ref"],
                "#/components/schemas/" + c.body);
    }
    EXPECT_TRUE(op["responses"].contains(c.success));
    // Secured rows must document a 401, except the one whose access text says that the operation
    // does the checking; nothing is asserted about 401 there.
    if (c.secured && c.access_mentions != "checked by the operation itself") {
      EXPECT_TRUE(op["responses"].contains("401"));
    }
  }
  // Lists document their paging keys beside the shared debug-id header; envelope replies their
  // error envelope.
  const json& list = paths["/api/v1/categories"]["get"];
  std::set<std::string> query;
  std::set<std::string> shared;
  for (const auto& p : list["parameters"]) {
    // A shared parameter is just a $ref without an "in" key, so it has to be sorted out before
    // "in" is read. It is kept by its full reference text, the inline ones by name.
    if (p.contains("$ref")) {
      shared.insert(p["$ref"].get<std::string>());
    } else if (p["in"] == "query") {
      query.insert(p["name"].get<std::string>());
    }
  }
  EXPECT_TRUE(query.contains("page") && query.contains("limit") && query.contains("search"));
  EXPECT_TRUE(shared.contains("#/components/parameters/DebugId"));
  // Refusals are the error envelope with the codes of their status: the numeric family's, and
  // the variant routes' word codes, each at the status of its code.
  struct Refusal {
    std::string method, path, status;
    // Compared with the schema's enum as a JSON array, so order and number count: ["900",
    // "internal_error"] does not match the same codes reversed.
    json codes;
  };
  const std::vector<Refusal> refusals = {
      {"get", "/api/v1/categories", "400", json::array({"303", "304", "305", "310"})},
      {"get", "/api/v1/categories", "500", json::array({"900"})},
      {"put", "/api/v1/products/{id}/variants/{variant_id}", "400",
       json::array({"malformed_request"})},
      {"put", "/api/v1/products/{id}/variants/{variant_id}", "404",
       json::array({"product_not_found", "product_variant_not_found"})},
      {"put", "/api/v1/products/{id}/variants/{variant_id}", "409",
       json::array({"product_variant_name_taken"})},
      {"put", "/api/v1/products/{id}/variants/{variant_id}", "422", json::array({"rule_refused"})},
      {"put", "/api/v1/products/{id}/variants/{variant_id}", "500",
       json::array({"900", "internal_error"})},
      {"get", "/api/v1/products/{id}/variants", "404", json::array({"product_not_found"})},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.method + " " + r.path + " " + r.status);
    // The same path and method recur with different statuses, so the status is checked before its
    // schema is read.
    ASSERT_TRUE(paths[r.path][r.method]["responses"].contains(r.status));
    const json& refused =
        paths[r.path][r.method]["responses"][r.status]["content"]["application/json"]["schema"];
    EXPECT_EQ(refused["properties"]["success"]["const"], false);
    EXPECT_EQ(refused["properties"]["errors"]["items"]["properties"]["code"]["enum"], r.codes);
  }
  // A variant list answers no 409 or 422: those are refusals of a body.
  const json& variant_list = paths["/api/v1/products/{id}/variants"]["get"]["responses"];
  EXPECT_FALSE(variant_list.contains("409") || variant_list.contains("422"));
}

// Spot-checks reply schemas: the keys, formats and nullability of single fields, the link from a
// list to its item schema, and which fields may be absent.
TEST_F(ApiDocumentTest, ReplySchemasFollowWhatTheRecordsWrite) {
  const json& schemas = (*document_)["components"]["schemas"];
  const json& category = schemas["CategoryResponse"];
  EXPECT_EQ(category["type"], "object");
  for (const char* key : {"id", "organization_id", "name", "description", "business_type",
                          "metadata", "created_at", "updated_at"}) {
    EXPECT_TRUE(category["properties"].contains(key)) << key;
  }
  EXPECT_EQ(category["properties"]["id"]["format"], "uuid");
  EXPECT_EQ(category["properties"]["created_at"]["format"], "date-time");
  // A nullable field is an array of types, as OpenAPI 3.1 takes over from JSON Schema. The
  // comparison is by order, so "string" has to come before "null".
  EXPECT_EQ(category["properties"]["description"]["type"], json::array({"string", "null"}));
  EXPECT_EQ(category["properties"]["metadata"]["type"], "object");
  const json& user = schemas["UserResponse"]["properties"];
  EXPECT_EQ(user["outlet_id"]["type"], json::array({"string", "null"}));
  EXPECT_EQ(user["outlet_id"]["format"], "uuid");
  EXPECT_EQ(user["is_active"]["type"], "boolean");
  EXPECT_EQ(schemas["ListCategoriesResponse"]["properties"]["categories"]["items"]["$ref"],
            "#/components/schemas/CategoryResponse");
  EXPECT_EQ(schemas["ListCategoriesResponse"]["properties"]["total_count"]["type"], "integer");
  // Variants are written only when a product has some.
  const json& product = schemas["ProductResponse"];
  EXPECT_TRUE(product["properties"].contains("variants"));
  auto required = product["required"].get<std::vector<std::string>>();
  // A count of 0 makes "variants" an optional property, while a count of 1 demands "price" exactly
  // once in the list.
  EXPECT_EQ(std::count(required.begin(), required.end(), "variants"), 0);
  EXPECT_EQ(std::count(required.begin(), required.end(), "price"), 1);
}

// Body schemas carry the rules the validators declare: the checked ones (orders, payment
// methods, customers) and the bounds of the hand-written checks, which the document reads only.
TEST_F(ApiDocumentTest, BodySchemasCarryTheDeclaredRules) {
  const json& schemas = (*document_)["components"]["schemas"];
  struct Case {
    std::string schema;
    // An empty list stands for a schema without required keys, whether it omits "required" or
    // holds an empty array.
    std::vector<std::string> required;  // the schema's required keys, in field order
    std::string key;                    // a property and what its schema holds
    // The property's complete schema. A brace list of pairs that each start with a string becomes
    // a JSON object, while {"basic", "premium", "enterprise"} becomes an array.
    json holds;
  };
  // A schema may appear in more than one row to check several keys. Its required list is then
  // repeated, as with CreateCategoryRequest.
  const std::vector<Case> cases = {
      {"CreatePaymentRequest",
       {"order_id", "payment_method_id", "amount"},
       "amount",
       {{"type", "number"}, {"exclusiveMinimum", 0}, {"maximum", 99999999.99}}},
      {"RefundOrderItemRequest",
       {"order_item_id"},
       "refund_quantity",
       {{"type", "integer"}, {"minimum", 1}, {"maximum", 1000000}}},
      {"LoginRequest", {"email", "password"}, "password", {{"type", "string"}, {"minLength", 1}}},
      {"CreateCategoryRequest",
       {"name"},
       "name",
       {{"type", "string"}, {"minLength", 1}, {"maxLength", 255}}},
      // A blank business type passes the check: no set is declared.
      {"CreateCategoryRequest", {"name"}, "business_type", {{"type", "string"}}},
      {"UpdateCategoryRequest", {}, "description", {{"type", "string"}, {"maxLength", 1000}}},
      {"CreateProductRequest",
       {"category_id", "name"},
       "price",
       {{"type", "number"}, {"minimum", 0}, {"maximum", 99999999.99}}},
      {"UpdateProductRequest", {}, "printer_type", {{"type", "string"}, {"maxLength", 50}}},
      {"CreateProductVariantRequest",
       {},
       "price_modifier",
       {{"type", "number"}, {"minimum", -99999999.99}, {"maximum", 99999999.99}}},
      {"UpdateProductVariantRequest",
       {},
       "name",
       {{"type", "string"}, {"minLength", 1}, {"maxLength", 255}}},
      {"CreateInventoryRequest",
       {"outlet_id", "product_id"},
       "quantity",
       {{"type", "integer"}, {"minimum", 0}}},
      {"AdjustInventoryRequest",
       {"product_id", "outlet_id", "delta", "reason"},
       "delta",
       {{"type", "integer"}, {"not", {{"const", 0}}}}},
      {"CreateUserRequest",
       {"organization_id", "email", "password", "role"},
       "email",
       {{"type", "string"}, {"format", "email"}, {"minLength", 1}}},
      // A password's minimum counts bytes: declaring it in characters would refuse what the
      // check takes.
      {"ChangePasswordRequest",
       {"current_password", "new_password"},
       "new_password",
       {{"type", "string"}, {"minLength", 1}}},
      {"CreateOrganizationRequest",
       {"organization_name", "plan_type", "admin_name", "admin_email", "admin_password",
        "outlet_name", "outlet_currency"},
       "plan_type",
       {{"type", "string"}, {"enum", {"basic", "premium", "enterprise"}}, {"minLength", 1}}},
      {"UpdateOrganizationRequest", {}, "email", {{"type", "string"}, {"format", "email"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema + "." + c.key);
    ASSERT_TRUE(schemas.contains(c.schema));
    const json& schema = schemas[c.schema];
    // value() turns a missing "required" into an empty array, which equals the JSON form of an
    // empty vector. Array equality also holds the keys to their order.
    EXPECT_EQ(schema.value("required", json::array()), json(c.required));
    ASSERT_TRUE(schema["properties"].contains(c.key));
    // Whole-object equality: a rule added to the property fails here just as a lost one does.
    // Numbers compare by value, so 0 matches 0.0.
    EXPECT_EQ(schema["properties"][c.key], c.holds);
  }
}

}  // namespace
