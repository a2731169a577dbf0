/*
 * Builds the OpenAPI document from the engine's routes, their RouteDoc records and the schemas a
 * SchemaSet derives. BuildApiDocument registers and builds the schemas first, turns each
 * documented route into an operation, and joins paths, tags and components last. For one
 * operation, Responses gathers the possible replies by status in a ResponseBuilder, which merges
 * several replies of one status into a single entry. Schemas and shared responses are tied
 * together by name through $ref strings, so a name in a RouteDoc must be one that AddSchemas
 * registers.
 */
#include "internal/router/openapi.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "internal/constants/http_errors.h"
#include "internal/router/api_schema.h"
#include "internal/router/schema_catalog.h"

namespace korvel::router {

namespace {

using http::Access;
using http::ErrorShape;
using http::ReplyShape;

// ---- the reply frames ----

// The envelope of a success: data is the record, or null where the route names none.
Json SuccessEnvelope(const std::string& data) {
  return Closed({{"success", Const(true)},
                 {"data", data.empty() ? Json{{"type", "null"}} : SchemaRef(data)},
                 {"errors", {{"type", "null"}}}},
                {"success", "data", "errors"});
}

// The envelope of a failure whose entries carry one of `codes`.
Json ErrorEnvelope(SchemaSet& schemas, const std::set<std::string>& codes) {
  // ReplyValue writes the entry in place instead of as a $ref, so the enum set on it next narrows
  // this copy alone and other users of ResponseError keep the open code.
  Json entry = schemas.ReplyValue<contract::ResponseError>();
  // The set gives sorted codes without duplicates. It must not be empty, since an empty enum would
  // match no entry; Build calls this only for a status that has codes.
  entry["properties"]["code"]["enum"] = Json(codes);
  return Closed({{"success", Const(false)},
                 {"data", {{"type", "null"}}},
                 {"errors", {{"type", "array"}, {"minItems", 1}, {"items", std::move(entry)}}}},
                {"success", "data", "errors"});
}

// {success, message, data} of the file routes.
Json TransformerSuccess(const std::string& data) {
  // Here data must name a schema: there is no null case for an empty name as in SuccessEnvelope.
  return Closed(
      {{"success", Const(true)}, {"message", {{"type", "string"}}}, {"data", SchemaRef(data)}},
      {"success", "message", "data"});
}

// The failure of the file routes. The error text is a known property but not a required one, so a
// reply may leave it out and still match.
Json TransformerError() {
  return Closed({{"success", Const(false)},
                 {"message", {{"type", "string"}}},
                 {"error", {{"type", "string"}}}},
                {"success", "message"});
}

// SuccessResponse with `data` as the named record.
Json SuccessResponseOf(SchemaSet& schemas, const std::string& data) {
  // Works on an in-place copy, so the shared SuccessResponse schema keeps its general data member.
  Json schema = schemas.ReplyValue<contract::SuccessResponse>();
  schema["properties"]["data"] = SchemaRef(data);
  // Replaces the derived list outright: with a named record, data has to be present whatever the
  // field table says of it.
  schema["required"] = {"message", "data"};
  return schema;
}

// What each error code of the envelopes means, for the descriptions.
const std::map<std::string, std::string>& CodeMeanings() {
  // Built once, on the first call, and handed out by reference. A code with no entry here still
  // reaches the document: DescribeCodes then writes it without a meaning.
  static const std::map<std::string, std::string> kMeanings = {
      {constants::kCodeMissingInput, "body missing or not decodable, or a required field missing"},
      {constants::kCodeValidation, "the declared rules refused the request"},
      {constants::kCodeOutOfRange, "a value out of its range or set"},
      {constants::kCodeBadFormat, "an identifier that is no UUID, or a field in a wrong format"},
      {constants::kCodeInternal,
       "refused or failed inside the service (a missing record among them), or a crash"},
      {constants::kCodeInvalidID, "refused: a path identifier that is no UUID"},
      {constants::kCodeInvalidRequest, "refused: a body that does not bind"},
      {constants::kCodeInvalidQuery, "refused: a query that does not bind"},
      {constants::kCodeValidationFailed, "refused: the declared rules or the checks failed"},
      {constants::kCodeUnauthorized, "refused: no user identity"},
      {constants::kCodeInternalError, "refused by the business rules, or failed"},
      {constants::kCodeMalformedRequest, "refused: a path identifier or a body that does not read"},
      {constants::kCodeRuleRefused, "refused: the body breaks a rule"},
      {constants::kCodeProductNotFound, "the product is missing"},
      {constants::kCodeVariantNotFound, "the product has no such variant"},
      {constants::kCodeVariantNameTaken, "the product has a variant of that name"},
      {"idempotency_key_in_use", "a request with this Idempotency-Key still runs"},
      {"idempotency_key_reused", "the Idempotency-Key was used with another body"},
      {"413", "request body too large"},
      {"503", "the database is unavailable"},
  };
  return kMeanings;
}

// Joins the codes, in the set's text order, into one sentence. For example, the lead "The error
// envelope" with 413 and 503 gives "The error envelope, by code: 413 (request body too large); 503
// (the database is unavailable)."
std::string DescribeCodes(std::string_view lead, const std::set<std::string>& codes) {
  std::string text(lead);
  text += ", by code:";
  bool first = true;
  for (const std::string& code : codes) {
    text += first ? " " : "; ";
    first = false;
    text += code;
    auto it = CodeMeanings().find(code);
    if (it != CodeMeanings().end()) text += " (" + it->second + ")";
  }
  return text + ".";
}

// ---- operations ----

std::string AccessText(const http::RouteDoc& doc) {
  // No default label, so each access kind has its own case; the empty text at the end serves a
  // value outside the enum.
  switch (doc.access) {
    case Access::kPublic:
      return "Access: public.";
    case Access::kOwnToken:
      return "Access: bearer token, checked by the operation itself.";
    case Access::kToken:
      return "Access: bearer token of any signed-in user.";
    case Access::kRoles: {
      std::string roles;
      for (size_t i = 0; i < doc.roles.size(); ++i) {
        // Commas between roles and "or" before the last one: three roles read "a, b or c", two
        // read "a or b", and a single role gets no separator.
        if (i) roles += i + 1 == doc.roles.size() ? " or " : ", ";
        roles += doc.roles[i];
      }
      std::string text = "Access: bearer token of a user with the role " + roles + ".";
      if (doc.till_staff) {
        text +=
            " Cashiers and waiters too when the organization's till_staff_roles lists their "
            "role (PUT /api/v1/organization/till-access).";
      }
      return text;
    }
  }
  return "";
}

// The content object of one media type, used for requests and replies alike. Despite the name the
// type need not be JSON: multipart and plain text callers pass their own.
Json JsonContent(Json schema, const std::string& type = "application/json") {
  return Json{{type, {{"schema", std::move(schema)}}}};
}

// The name must be a key of SharedResponses, or the reference points nowhere.
Json ResponseRef(std::string_view name) {
  return Json{{"$ref", "#/components/responses/" + std::string(name)}};
}

// The replies of one status: their schemas by media type (several of one type: anyOf) and
// descriptions.
struct StatusReplies {
  // Keyed by media type, because OpenAPI allows one schema for each type under a status; the list
  // keeps the alternatives until Build folds them together.
  std::map<std::string, std::vector<Json>> schemas;
  std::vector<std::string> descriptions;
  std::set<std::string> codes;  // of the error envelope at this status
  // Makes Build add the Idempotent-Replayed header to this status.
  bool replayed_header = false;
};

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain";

// Collects replies in any order and writes one response object for each status. Full replies and
// error codes add up at a status; a shared component stands for the whole status instead.
class ResponseBuilder {
 public:
  explicit ResponseBuilder(SchemaSet& schemas) : schemas_(schemas) {}

  // Adds an alternative and never replaces one: a second schema of the same type becomes an anyOf
  // branch, and another type a further content entry.
  void Add(int status, Json schema, std::string description, const std::string& type = kJson) {
    auto& r = by_status_[status];
    r.schemas[type].push_back(std::move(schema));
    r.descriptions.push_back(std::move(description));
  }
  // Codes are kept apart from the schemas so that those of one status share one envelope with one
  // enum. Adding a code twice has no effect.
  void AddCode(int status, const std::string& code) { by_status_[status].codes.insert(code); }
  // Each code at the status the table gives it.
  void AddCodes(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) AddCode(constants::HttpStatusForCode(code), code);
  }
  // Creates the status when it is new, and Build would then write it with an empty description.
  // Call it for a status that already has a reply, as Responses does after adding the success.
  StatusReplies& At(int status) { return by_status_[status]; }
  // Stores a view of the name, not a copy, so the text must outlive the builder; the callers pass
  // literals.
  void AddShared(int status, std::string_view component) { shared_[status] = component; }

  Json Build() {
    Json out = Json::object();
    for (auto& [status, r] : by_status_) {
      // Copies, so that adding the envelope below leaves the gathered replies as they were and a
      // second Build would give the same result.
      std::map<std::string, std::vector<Json>> schemas = r.schemas;
      std::vector<std::string> descriptions = r.descriptions;
      if (!r.codes.empty()) {
        schemas[kJson].push_back(ErrorEnvelope(schemas_, r.codes));
        // The envelope's text goes to the front of the descriptions although its schema goes to
        // the end of the list. Where a 500 holds both kinds of error, the text reads "The error
        // envelope, refused or failed, by code: ... Or: Refused or failed (ErrorResponse)."
        descriptions.insert(descriptions.begin(),
                            DescribeCodes(status >= 500 ? "The error envelope, refused or failed"
                                                        : "The error envelope",
                                          r.codes));
      }
      Json content = Json::object();
      for (auto& [type, list] : schemas) {
        // A lone schema stands as it is. The alternatives use anyOf, not oneOf, because a reply
        // may match more than one of them.
        content[type] = {{"schema", list.size() == 1 ? list.front() : Json{{"anyOf", list}}}};
      }
      std::string description;
      for (const std::string& d : descriptions) {
        if (!description.empty()) description += " Or: ";
        description += d;
      }
      Json headers{{"debug-id", {{"$ref", "#/components/headers/DebugId"}}}};
      if (r.replayed_header) {
        headers["Idempotent-Replayed"] = {{"$ref", "#/components/headers/IdempotentReplayed"}};
      }
      out[std::to_string(status)] = {
          {"description", description}, {"headers", std::move(headers)}, {"content", content}};
    }
    // Runs last, so a shared reply replaces whatever was gathered for the same status. A status
    // that needs both, such as 400 with its envelope and its plain text, therefore has to go
    // through Add.
    for (const auto& [status, component] : shared_) {
      out[std::to_string(status)] = ResponseRef(component);
    }
    return out;
  }

 private:
  SchemaSet& schemas_;
  std::map<int, StatusReplies> by_status_;
  // Views of component names, written by Build as references.
  std::map<int, std::string_view> shared_;
};

// The schema of the route's main reply, chosen by the frame the route answers in. Responses uses
// it again for a raw document that is also sent with another status.
Json SuccessSchema(SchemaSet& schemas, const http::RouteDoc& doc) {
  switch (doc.shape) {
    case ReplyShape::kEnvelope:
      return SuccessEnvelope(doc.reply);
    case ReplyShape::kDirect:
      // Without a named record the registered SuccessResponse is used unchanged.
      if (doc.reply.empty()) return SchemaRef("SuccessResponse");
      if (doc.reply.starts_with("SuccessResponse:")) {
        // The part after the first colon names the data record: "SuccessResponse:Thing" gives
        // SuccessResponse with data as a reference to Thing.
        return SuccessResponseOf(schemas, doc.reply.substr(doc.reply.find(':') + 1));
      }
      return SchemaRef(doc.reply);
    case ReplyShape::kTransformer:
      return TransformerSuccess(doc.reply);
    case ReplyShape::kRaw:
      // A raw reply of another type, such as text, is described as a plain string, and any record
      // name is then ignored.
      if (doc.content_type != "application/json") return Json{{"type", "string"}};
      // With no record named, any JSON object matches.
      return doc.reply.empty() ? Json{{"type", "object"}} : SchemaRef(doc.reply);
  }
  return Json::object();
}

// Puts together the replies a route can give: success first, then the errors of its shape, then
// those that come from its access, its body and the transport. Several steps may touch one status,
// and the builder merges them.
Json Responses(SchemaSet& schemas, const http::Route& route, const http::RouteDoc& doc) {
  ResponseBuilder out(schemas);
  out.Add(doc.status, SuccessSchema(schemas, doc), "Success.", doc.content_type);
  // Only the success status is marked, and it has to follow the Add above, which creates the
  // entry.
  if (doc.idempotent) out.At(doc.status).replayed_header = true;

  switch (doc.errors) {
    case ErrorShape::kCodes:
      // The codes documented for each route of this shape; doc.codes then adds the route's own. A
      // code named in both appears once.
      out.AddCodes({constants::kCodeMissingInput, constants::kCodeValidation,
                    constants::kCodeOutOfRange, constants::kCodeBadFormat,
                    constants::kCodeInternal});
      out.AddCodes(doc.codes);
      break;
    case ErrorShape::kWords:
      out.AddCodes({constants::kCodeInvalidID, constants::kCodeInvalidRequest,
                    constants::kCodeInvalidQuery, constants::kCodeValidationFailed,
                    constants::kCodeUnauthorized, constants::kCodeInternalError});
      out.AddCodes(doc.codes);
      break;
    // Takes the route's list alone, without the common codes of the two shapes above.
    case ErrorShape::kNamed:
      out.AddCodes(doc.codes);
      break;
    case ErrorShape::kDirect:
      // These errors have no codes, so the RouteDoc must list their statuses itself.
      for (int status : doc.error_statuses) {
        out.Add(status, SchemaRef("ErrorResponse"), "Refused or failed (ErrorResponse).");
      }
      break;
    case ErrorShape::kTransformer:
      for (int status : doc.error_statuses) {
        out.Add(status, TransformerError(), "Refused or failed.");
      }
      break;
    case ErrorShape::kNone:
      // A raw document answered with another status too (readiness: 503).
      for (int status : doc.error_statuses) {
        // The same schema and media type as the success, since the document is the same and only
        // the status differs.
        out.Add(status, SuccessSchema(schemas, doc), "Not ready.", doc.content_type);
      }
      break;
  }
  // A crash anywhere below the crash guard.
  if (doc.shape != ReplyShape::kRaw) out.AddCode(500, constants::kCodeInternal);
  // Replies of the idempotency handling. The codes join the sets already held at 400 or 500, say,
  // so they extend that envelope's enum and don't add a second envelope.
  if (doc.idempotent) {
    out.AddCode(constants::HttpStatusForCode(constants::kCodeBadFormat), constants::kCodeBadFormat);
    out.AddCode(500, constants::kCodeInternalError);
    out.AddCode(409, "idempotency_key_in_use");
    out.AddCode(422, "idempotency_key_reused");
  }
  if (doc.uses_database) out.AddShared(503, "Unavailable");
  // The token guard answers for these two kinds. A kOwnToken route checks its token inside the
  // operation, so its refusals come from its own error shape and not from this shared reply.
  if (doc.access == Access::kToken || doc.access == Access::kRoles) {
    out.AddShared(401, "Unauthorized");
  }
  // Only a role list can turn away a signed-in user at the guard.
  if (doc.access == Access::kRoles) out.AddShared(403, "Forbidden");
  // Needs both a documented body and a positive limit; otherwise no 413 is listed.
  if (!doc.body.empty() && route.body_limit > 0) out.AddShared(413, "BodyTooLarge");
  // The transport's own refusals, before any route runs (components.responses.Malformed).
  out.Add(400, Json{{"type", "string"}},
          "The transport refused a malformed request line, header or body framing (plain text).",
          kText);
  // Shared by all routes, as the transport refuses these requests before it knows the route.
  out.AddShared(431, "HeaderTooLarge");
  out.AddShared(505, "VersionNotSupported");
  return out.Build();
}

// The first segment after /api/v1, or the root segment: "users", "inventory", "health".
std::string Tag(const std::string& pattern) {
  // A view into pattern, trimmed without copying; the returned string is a copy and doesn't depend
  // on it.
  std::string_view path = pattern;
  constexpr std::string_view kApi = "/api/v1/";
  // The prefix ends in a slash, so it comes off whole segments only: "/api/v1/users/:id" leaves
  // "users/:id", while "/health" is untouched and loses just its slash below.
  if (path.starts_with(kApi)) path.remove_prefix(kApi.size());
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // With no further slash find gives npos, and substr then takes the rest.
  return std::string(path.substr(0, path.find('/')));
}

std::string OperationId(const http::Route& route) {
  // target gives null unless the handler holds exactly an http::Operation, so a handler wrapped in
  // another callable would fall through to the name made from the route.
  if (const auto* op = route.handler.target<http::Operation>()) return std::string(op->name);
  // A route registered without an operation: its method and path.
  std::string id = route.method;
  // The cast to unsigned char is required: tolower and isalnum are undefined for negative char
  // values.
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (char c : route.pattern) {
    // Slashes, colons and other punctuation are dropped: GET with "/users/:id" gives "getusersid".
    if (std::isalnum(static_cast<unsigned char>(c))) id += c;
  }
  return id;
}

// Describes a query parameter as optional in all cases. Format, enum and description are written
// only when set, so an unset list doesn't become an empty enum that would forbid all values.
Json QueryParameter(const http::QueryParam& q) {
  Json schema{{"type", q.type}};
  if (!q.format.empty()) schema["format"] = q.format;
  if (!q.one_of.empty()) schema["enum"] = q.one_of;
  Json p{{"name", q.name}, {"in", "query"}, {"required", false}, {"schema", std::move(schema)}};
  if (!q.description.empty()) p["description"] = q.description;
  return p;
}

// Describes one route. The components argument is the finished schema object, needed to copy a
// form's schema, and must still be intact here.
Json Operation(SchemaSet& schemas, const Json& components, const http::Route& route,
               const http::RouteDoc& doc) {
  Json op = Json::object();
  op["operationId"] = OperationId(route);
  op["summary"] = doc.summary;
  op["description"] = AccessText(doc);
  op["tags"] = Json::array({Tag(route.pattern)});
  if (doc.access == Access::kPublic) {
    // In OpenAPI an empty list says that no credentials are needed.
    op["security"] = Json::array();
  } else {
    // The inner empty array is the scope list, which a bearer scheme leaves empty. Routes that
    // check their own token are marked this way too.
    op["security"] = Json::array({Json{{"bearerAuth", Json::array()}}});
  }
  Json parameters = Json::array();
  // OpenAPI ties these to the path by name, so they must equal the names OpenApiPath puts in
  // braces, and path parameters must be required. Each is described as a UUID.
  for (const auto& name : route.param_names) {
    parameters.push_back({{"name", name},
                          {"in", "path"},
                          {"required", true},
                          {"schema", {{"type", "string"}, {"format", "uuid"}}}});
  }
  for (const auto& q : doc.query) parameters.push_back(QueryParameter(q));
  parameters.push_back({{"$ref", "#/components/parameters/DebugId"}});
  if (doc.idempotent) parameters.push_back({{"$ref", "#/components/parameters/IdempotencyKey"}});
  op["parameters"] = std::move(parameters);
  if (!doc.body.empty()) {
    // A reference is enough unless the body is a form, which needs a property that its record
    // doesn't have.
    Json body = SchemaRef(doc.body);
    if (doc.body_content_type == "multipart/form-data") {
      // The form's fields with the file part beside them.
      Json form = components.at(doc.body);
      form["properties"]["file"] = {{"type", "string"},
                                    {"format", "binary"},
                                    {"contentMediaType", "application/octet-stream"},
                                    {"description", "The file, at most 10 MiB."}};
      // A record without required keys has no such list; the access then makes a null, which
      // push_back turns into an array.
      form["required"].push_back("file");
      body = std::move(form);
    }
    op["requestBody"] = {{"required", true},
                         {"content", JsonContent(std::move(body), doc.body_content_type)}};
  }
  op["responses"] = Responses(schemas, route, doc);
  return op;
}

// The replies shared by many routes, and those of requests that no route takes.
Json SharedResponses(SchemaSet& schemas) {
  // Each reply carries the correlation id, so one header object is copied into each entry;
  // Redirect writes its own to add Location.
  Json debug_id{{"debug-id", {{"$ref", "#/components/headers/DebugId"}}}};
  Json errors = SchemaRef("ErrorResponse");
  return Json{
      {"Unauthorized",
       {{"description", "The token guard: no, an invalid or an expired bearer token."},
        {"headers", debug_id},
        {"content", JsonContent(errors)}}},
      {"Forbidden",
       {{"description", "The role guard: the caller's role may not use this route."},
        {"headers", debug_id},
        {"content", JsonContent(errors)}}},
      {"Unavailable",
       {{"description", DescribeCodes("The database is unavailable", {"503"})},
        {"headers", debug_id},
        {"content", JsonContent(ErrorEnvelope(schemas, {"503"}))}}},
      {"BodyTooLarge",
       {{"description", DescribeCodes("The body is over the route's limit", {"413"})},
        {"headers", debug_id},
        {"content", JsonContent(ErrorEnvelope(schemas, {"413"}))}}},
      {"HeaderTooLarge",
       {{"description", "The header block is over its size or field-count cap (plain text)."},
        {"headers", debug_id},
        {"content", JsonContent(Json{{"type", "string"}}, "text/plain")}}},
      {"Malformed",
       {{"description",
         "The transport refused a malformed request line, header or body framing (plain "
         "text)."},
        {"headers", debug_id},
        {"content", JsonContent(Json{{"type", "string"}}, "text/plain")}}},
      {"VersionNotSupported",
       {{"description", "The request's HTTP version is neither 1.0 nor 1.1 (plain text)."},
        {"headers", debug_id},
        {"content", JsonContent(Json{{"type", "string"}}, "text/plain")}}},
      {"NotFound",
       {{"description", "No route takes the method and path: the text \"404 page not found\"."},
        {"headers", debug_id},
        {"content", JsonContent(Const("404 page not found"), "text/plain")}}},
      {"Redirect",
       {{"description",
         "The path differs from a route by a trailing slash: 301 for GET, 307 otherwise, to "
         "the route's path."},
        {"headers",
         {{"debug-id", {{"$ref", "#/components/headers/DebugId"}}},
          {"Location", {{"$ref", "#/components/headers/Location"}}}}}}},
  };
}

// Takes the built schemas by value so that the caller can move them in.
Json Components(SchemaSet& schemas, Json built) {
  return Json{
      {"securitySchemes",
       {{"bearerAuth",
         {{"type", "http"},
          {"scheme", "bearer"},
          {"bearerFormat", "JWT"},
          {"description", "The access token of POST /api/v1/auth/login (HS256, 24 hours)."}}}}},
      {"parameters",
       {{"DebugId",
         {{"name", "debug-id"},
          {"in", "header"},
          {"required", false},
          {"description",
           "The request's correlation id, echoed in the reply; a new UUID when absent."},
          {"schema", {{"type", "string"}}}}},
        {"IdempotencyKey",
         {{"name", "Idempotency-Key"},
          {"in", "header"},
          {"required", false},
          {"description",
           "Makes a retry safe: a repeat with the same key and body gets the first reply again "
           "(with Idempotent-Replayed: true) and changes nothing; keys live 24 hours."},
          {"schema", {{"type", "string"}, {"minLength", 1}, {"maxLength", 255}}}}}}},
      {"headers",
       {{"DebugId",
         {{"description", "The request's correlation id."},
          {"required", true},
          {"schema", {{"type", "string"}}}}},
        {"IdempotentReplayed",
         {{"description", "\"true\" on a reply replayed for a repeated Idempotency-Key."},
          {"schema", Const("true")}}},
        {"Location",
         {{"description", "Where the route is."},
          {"required", true},
          {"schema", {{"type", "string"}}}}}}},
      {"responses", SharedResponses(schemas)},
      {"schemas", std::move(built)}};
}

}  // namespace

// Rewrites a route pattern in OpenAPI's form, segment by segment: "/users/:id/items" is read as
// "/users", "/:id" and "/items" and gives "/users/{id}/items".
std::string OpenApiPath(std::string_view pattern) {
  std::string out;
  size_t pos = 0;
  while (pos < pattern.size()) {
    // The search starts one past pos to skip the segment's own leading slash, which also makes
    // each round advance.
    size_t slash = pattern.find('/', pos + 1);
    if (slash == std::string_view::npos) slash = pattern.size();
    std::string_view segment = pattern.substr(pos, slash - pos);  // "/name" or "/:param"
    // The size test guards the look at the second character: a trailing slash is a segment of
    // length one and is copied as it is.
    if (segment.size() > 1 && segment[1] == ':') {
      out += "/{" + std::string(segment.substr(2)) + "}";
    } else {
      out += segment;
    }
    pos = slash;
  }
  // An empty pattern becomes the root, as OpenAPI paths have to begin with a slash.
  return out.empty() ? "/" : out;
}

Json ApiSchemas() {
  // The registered builders hold this object's address, so it must not be copied or moved between
  // registration and Build.
  SchemaSet schemas;
  AddSchemas(schemas);
  return schemas.Build();
}

Json BuildApiDocument(const http::Engine& engine, const std::vector<std::string>& server_urls) {
  SchemaSet schemas;
  AddSchemas(schemas);
  Json built = schemas.Build();
  Json doc = Json::object();
  // Version 3.1 matters to the schemas: the null type and const used in the envelopes are not part
  // of 3.0.
  doc["openapi"] = "3.1.0";
  doc["info"] = {
      {"title", "Korvel POS API"},
      {"version", "1.0.0"},
      {"description",
       "The back end of the Korvel point-of-sale product. This document is the contract: "
       "every reply of every route has a status, headers and shape given here. Records are "
       "scoped to the caller's organization. Lists take page (from 1) and limit (at most 100). "
       "A request that no route takes is answered 404 with the text \"404 page not found\" "
       "(components.responses.NotFound); a path that differs from a route by a trailing "
       "slash is redirected to it (components.responses.Redirect). Before any route runs, "
       "the transport refuses a malformed request (components.responses.Malformed), a header "
       "block over its caps (HeaderTooLarge) and an HTTP version other than 1.0 and 1.1 "
       "(VersionNotSupported), whatever the path."},
      {"license", {{"name", "Proprietary"}, {"identifier", "LicenseRef-Proprietary"}}}};
  Json servers = Json::array();
  std::set<std::string> seen;
  for (const std::string& url : server_urls) {
    // Skips blanks and repeats, keeping the first of each address in the given order. The blank
    // test comes first, so an empty text never enters the set.
    if (url.empty() || !seen.insert(url).second) continue;
    servers.push_back({{"url", url}});
  }
  // Without a configured address the routes resolve against wherever the document was read.
  if (servers.empty()) servers.push_back({{"url", "/"}, {"description", "this server"}});
  doc["servers"] = std::move(servers);

  Json paths = Json::object();
  std::set<std::string> tags;
  for (const http::Route* route : engine.Routes()) {
    // A route registered without a RouteDoc stays out of the document, its tag included.
    if (!route->doc) continue;
    std::string method = route->method;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Methods of one path land in the same path item, under the lower-case key OpenAPI asks for.
    paths[OpenApiPath(route->pattern)][method] = Operation(schemas, built, *route, *route->doc);
    tags.insert(Tag(route->pattern));
  }
  doc["paths"] = std::move(paths);
  Json tag_list = Json::array();
  // The set gives each tag once, in text order, however many routes share it.
  for (const std::string& tag : tags) {
    tag_list.push_back({{"name", tag}, {"description", "The " + tag + " routes."}});
  }
  doc["tags"] = std::move(tag_list);
  // Has to follow the route loop: built is moved away here, and multipart operations read it until
  // then.
  doc["components"] = Components(schemas, std::move(built));
  return doc;
}

}  // namespace korvel::router
