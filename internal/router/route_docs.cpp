/*
 * Builds the API document entries that routes attach through Doc, by passing a RouteDoc by value
 * through functions that each overwrite a few fields. Roles fills the base entry, and Staff,
 * AnyUser, Public, OwnToken and Raw start from one another and then change access or shapes. The
 * wrappers take a finished entry and return the changed copy, so where two set the same field the
 * outer one wins and nesting order matters. These entries describe a route; its guards are set
 * separately on the route group.
 */
#include "internal/router/route_docs.h"

#include <utility>

namespace korvel::router {

// Splits on spaces. "page:integer search outlet_id:uuid" gives page with type integer, search with
// the defaults of QueryParam, and outlet_id with format uuid and the default type.
std::vector<QueryParam> Query(std::string_view fields) {
  std::vector<QueryParam> out;
  size_t pos = 0;
  while (pos < fields.size()) {
    size_t end = fields.find(' ', pos);
    if (end == std::string_view::npos) end = fields.size();
    std::string_view item = fields.substr(pos, end - pos);
    // After the last item end equals the size, so pos moves one past it and the loop ends.
    pos = end + 1;
    if (item.empty()) continue;
    QueryParam q;
    size_t colon = item.find(':');
    // Without a colon the count is npos, so substr takes the whole item as the name.
    q.name = std::string(item.substr(0, colon));
    std::string type = colon == std::string_view::npos ? "" : std::string(item.substr(colon + 1));
    if (type == "uuid" || type == "date") {
      q.format = type;
    } else if (!type.empty()) {
      q.type = type;
    }
    out.push_back(std::move(q));
  }
  return out;
}

std::vector<QueryParam> OneOf(std::vector<QueryParam> query, std::string_view name,
                              std::span<const std::string_view> texts) {
  // A name that matches no key leaves the query unchanged without an error, so the spelling must
  // agree with the Query text.
  for (QueryParam& q : query) {
    if (q.name == name) q.one_of.assign(texts.begin(), texts.end());
  }
  return query;
}

RouteDoc Roles(const std::vector<std::string>& roles, std::string summary, std::string reply,
               std::string body, std::vector<QueryParam> query) {
  RouteDoc doc;
  doc.summary = std::move(summary);
  doc.access = Access::kRoles;
  doc.roles = roles;
  doc.reply = std::move(reply);
  doc.body = std::move(body);
  doc.query = std::move(query);
  return doc;
}

RouteDoc Staff(std::string summary, std::string reply, std::string body,
               std::vector<QueryParam> query) {
  return Roles(kStaff, std::move(summary), std::move(reply), std::move(body), std::move(query));
}

RouteDoc AnyUser(std::string summary, std::string reply, std::string body) {
  RouteDoc doc = Staff(std::move(summary), std::move(reply), std::move(body));
  doc.access = Access::kToken;
  doc.roles.clear();
  return doc;
}

RouteDoc Public(std::string summary, std::string reply, std::string body) {
  RouteDoc doc = AnyUser(std::move(summary), std::move(reply), std::move(body));
  doc.access = Access::kPublic;
  return doc;
}

// Leaves the success shape alone, unlike Direct, which sets both.
RouteDoc DirectErrors(RouteDoc doc, std::vector<int> statuses) {
  doc.errors = ErrorShape::kDirect;
  doc.error_statuses = std::move(statuses);
  return doc;
}

RouteDoc Direct(RouteDoc doc, int status, std::vector<int> errors) {
  doc.shape = ReplyShape::kDirect;
  doc.status = status;
  return DirectErrors(std::move(doc), std::move(errors));
}

// Access is set last because Public has already written its own value.
RouteDoc OwnToken(std::string summary, std::string reply) {
  RouteDoc doc = Direct(Public(std::move(summary), std::move(reply)), 200, {401});
  doc.access = Access::kOwnToken;
  return doc;
}

RouteDoc Raw(std::string summary, std::string reply, std::string content_type) {
  RouteDoc doc = Public(std::move(summary), std::move(reply));
  doc.shape = ReplyShape::kRaw;
  doc.errors = ErrorShape::kNone;
  doc.uses_database = false;
  doc.content_type = std::move(content_type);
  return doc;
}

RouteDoc Words(RouteDoc doc) {
  doc.errors = ErrorShape::kWords;
  return doc;
}

RouteDoc Idempotent(RouteDoc doc) {
  doc.idempotent = true;
  return doc;
}

// Replaces the list instead of adding to it, so wrapping this around Variants, Journal or Refusals
// would drop their shared codes.
RouteDoc WithCodes(RouteDoc doc, std::vector<std::string> codes) {
  doc.codes = std::move(codes);
  return doc;
}

RouteDoc Transformer(RouteDoc doc, int status) {
  doc.shape = ReplyShape::kTransformer;
  doc.status = status;
  doc.errors = ErrorShape::kTransformer;
  doc.error_statuses = {400, 500};
  return doc;
}

RouteDoc Upload(RouteDoc doc) {
  doc.body_content_type = "multipart/form-data";
  return doc;
}

RouteDoc NotReady(RouteDoc doc) {
  doc.error_statuses = {503};
  return doc;
}

// The two shared codes come first, then the route's own; one refusal gives three codes.
RouteDoc Variants(RouteDoc doc, std::vector<std::string> refusals) {
  doc.errors = ErrorShape::kNamed;
  doc.codes = {constants::kCodeMalformedRequest, constants::kCodeInternalError};
  doc.codes.insert(doc.codes.end(), refusals.begin(), refusals.end());
  return doc;
}

RouteDoc Journal(RouteDoc doc, std::vector<std::string> refusals) {
  doc.errors = ErrorShape::kNamed;
  doc.codes = {constants::kCodeJournalQueryInvalid, constants::kCodeJournalOutletNotFound,
               constants::kCodeInternalError};
  doc.codes.insert(doc.codes.end(), refusals.begin(), refusals.end());
  return doc;
}

RouteDoc Customers(RouteDoc doc) { return WithCodes(std::move(doc), kCustomerCodes); }

RouteDoc Till(RouteDoc doc) {
  doc.till_staff = true;
  return doc;
}

// An empty list still leaves the internal error code in the entry.
RouteDoc Refusals(RouteDoc doc, std::vector<std::string> codes) {
  doc.errors = ErrorShape::kNamed;
  doc.codes = {constants::kCodeInternalError};
  doc.codes.insert(doc.codes.end(), codes.begin(), codes.end());
  return doc;
}

}  // namespace korvel::router
