#include "internal/http/engine.h"

#include <boost/container/small_vector.hpp>

#include "internal/http/envelope.h"
#include "internal/http/reply.h"

namespace korvel::http {

// One position in a path: `fixed` is keyed by literal segment text, `param` takes any non-empty
// segment. `route` is not owned and is null where no pattern ends, as at "/orders" when only
// "/orders/void" is registered.
struct Engine::Node {
  TextMap<std::unique_ptr<Node>> fixed;
  std::unique_ptr<Node> param;
  const Route* route = nullptr;
};

namespace {

// Paths of the API have a handful of segments; only longer ones take memory of their own.
using SegmentList = boost::container::small_vector<std::string_view, 8>;

// "/a/b" gives "a", "b"; "/a/" gives "a", ""; "/" gives one empty segment, so a trailing slash
// makes a different route. The views point into `path`, which must outlive the list.
SegmentList Segments(std::string_view path) {
  SegmentList parts;
  size_t start = 1;  // paths start with '/'
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Puts one slash at the seam: "/api/" with "/users" and "/api" with "users" both give
// "/api/users". An empty `relative` keeps the prefix unchanged, and two empty parts give "/".
std::string JoinPath(std::string_view prefix, std::string_view relative) {
  std::string out(prefix);
  if (!relative.empty()) {
    if (!out.empty() && out.back() == '/' && relative.front() == '/') out.pop_back();
    if ((out.empty() || out.back() != '/') && relative.front() != '/') out.push_back('/');
    out += relative;
  }
  return out.empty() ? "/" : out;
}

// Bytes a path may carry as they are; everything else is written as %XX. The router matches
// decoded paths, so a redirect target is the decoded path encoded again: nothing the request
// decoded (CR, LF, a space) reaches the Location header as a raw byte.
bool IsPathChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    if (IsPathChar(c)) {
      out += ch;
    } else {
      AppendEscaped(out, c);
    }
  }
  return out;
}

// The query is passed on as sent (its escapes stay as they are); only bytes that may not stand
// in a header or a URL (controls, space, non-ASCII) are escaped.
std::string EscapeRawQuery(std::string_view query) {
  std::string out;
  out.reserve(query.size());
  for (char ch : query) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

void Chain::Next(Request& req, Response& res) {
  // The index moves on before the stage runs, so a middleware's own call to Next reaches the
  // following stage. With two middlewares, indexes 0 and 1 run them, 2 runs last_, and higher ones
  // do nothing. A middleware that does not call Next ends the chain.
  size_t i = index_++;
  if (i < middleware_.size()) {
    middleware_[i](req, res, *this);
  } else if (i == middleware_.size()) {
    last_(req, res);
  }
}

RouteGroup RouteGroup::Group(std::string_view relative, std::vector<Middleware> middleware) const {
  std::vector<Middleware> chain = middleware_;
  chain.insert(chain.end(), middleware.begin(), middleware.end());
  return RouteGroup(engine_, JoinPath(prefix_, relative), std::move(chain));
}

RouteRef RouteGroup::Handle(std::string_view method, std::string_view relative, HandlerFunc handler,
                            size_t body_limit) const {
  Route route;
  route.method = std::string(method);
  route.pattern = JoinPath(prefix_, relative);
  route.middleware = middleware_;
  route.handler = std::move(handler);
  route.body_limit = body_limit;
  return RouteRef(engine_.AddRoute(std::move(route)));
}

Engine::Engine() {
  // The lambda keeps this engine's address, so the engine must stay in place once constructed.
  dispatch_ = [this](Request& req, Response& res) { Dispatch(req, res); };
}

// Defined here, where Node is complete, because destroying the unique_ptr<Node> trees needs the
// full type.
Engine::~Engine() = default;

RouteGroup Engine::Group(std::string_view prefix, std::vector<Middleware> middleware) {
  return RouteGroup(*this, std::string(prefix), std::move(middleware));
}

Route& Engine::AddRoute(Route route) {
  auto& root = trees_[route.method];
  if (!root) root = std::make_unique<Node>();
  Node* node = root.get();
  // The segments are views into route.pattern, so this loop must finish before `route` is moved.
  // Parameter names are kept in the route, not the node, so patterns with different names can
  // share a param node.
  for (auto segment : Segments(route.pattern)) {
    if (!segment.empty() && segment.front() == ':') {
      route.param_names.emplace_back(segment.substr(1));
      if (!node->param) node->param = std::make_unique<Node>();
      node = node->param.get();
    } else {
      auto& child = node->fixed[std::string(segment)];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    }
  }
  if (route.body_limit > max_body_limit_) max_body_limit_ = route.body_limit;
  route.index = routes_.size();
  // Each Route has its own allocation, so node->route and the returned reference stay valid when
  // routes_ grows. Registering a pattern again makes the node point to the newer route.
  routes_.push_back(std::make_unique<Route>(std::move(route)));
  node->route = routes_.back().get();
  return *routes_.back();
}

std::vector<const Route*> Engine::Routes() const {
  std::vector<const Route*> out;
  out.reserve(routes_.size());
  for (const auto& r : routes_) out.push_back(r.get());
  return out;
}

Engine::Match Engine::Find(std::string_view method, std::string_view path) const {
  Match match;
  auto tree = trees_.find(method);
  if (tree == trees_.end() || path.empty() || path.front() != '/') return match;
  auto segments = Segments(path);
  std::vector<std::string> values;
  match.route = Walk(tree->second.get(), {segments.data(), segments.size()}, 0, values);
  if (match.route) match.values = std::move(values);
  return match;
}

// Depth-first: a fixed segment wins over a parameter, backtracking when the fixed branch
// leads nowhere.
const Route* Engine::Walk(const Node* node, std::span<const std::string_view> segments,
                          size_t depth, std::vector<std::string>& values) {
  if (depth == segments.size()) return node->route;
  auto fixed = node->fixed.find(segments[depth]);
  if (fixed != node->fixed.end()) {
    if (const Route* r = Walk(fixed->second.get(), segments, depth + 1, values)) return r;
  }
  // With "/orders/void" and "/orders/:id/refund" registered, "/orders/void/refund" fails under the
  // fixed "void" and then matches here with the value "void". Popping after a failed branch keeps
  // the values in step with the route's param_names. An empty segment never fills a parameter.
  if (node->param && !segments[depth].empty()) {
    values.emplace_back(segments[depth]);
    if (const Route* r = Walk(node->param.get(), segments, depth + 1, values)) return r;
    values.pop_back();
  }
  return nullptr;
}

void Engine::ServeHTTP(Request& req, Response& res) const {
  // A request admitted before its body keeps the correlation id it had then.
  if (req.admitted && req.admitted->Has(appcontext::key::CorrelationID)) {
    req.context.Set(appcontext::key::CorrelationID,
                    req.admitted->Get(appcontext::key::CorrelationID));
  }
  Chain chain(global_, dispatch_);
  chain.Next(req, res);
  res.DropUnsafeHeaders();
}

void Engine::ServeRefused(Request& req, Response& res, const HandlerFunc& reply) const {
  Chain chain(global_, reply);
  chain.Next(req, res);
  res.DropUnsafeHeaders();
}

void Engine::Dispatch(Request& req, Response& res) const {
  Match match = req.found ? std::move(*req.found) : Find(req.method, req.path);
  req.found.reset();
  if (match.route) {
    const Route& route = *match.route;
    req.route = match.route;
    for (size_t i = 0; i < route.param_names.size(); ++i) {
      req.path_params.emplace_back(route.param_names[i], std::move(match.values[i]));
    }
    if (req.admit_body) {
      // The body is still to come: the route's chain decides whether it is read at all.
      static const HandlerFunc admit = [](Request& r, Response& w) {
        if (r.admit_body(r, w)) w.deferred = true;
      };
      Chain chain(route.middleware, admit);
      chain.Next(req, res);
      return;
    }
    if (req.body.size() > route.body_limit) {
      WriteBodyTooLarge(req, res);
      return;
    }
    if (req.admitted) {
      // Its chain already ran when the header came; the values it stored (the caller) are
      // put back over what the global middleware set again from the header.
      req.context = std::move(*req.admitted);
      req.admitted.reset();
      route.handler(req, res);
      return;
    }
    Chain chain(route.middleware, route.handler);
    chain.Next(req, res);
    return;
  }
  // A path that differs from a route only by a trailing slash is redirected to the route.
  if (req.path.size() > 1) {
    std::string other =
        req.path.back() == '/' ? req.path.substr(0, req.path.size() - 1) : req.path + "/";
    if (Find(req.method, other).route) {
      std::string location = EscapePath(other);
      if (!req.raw_query.empty()) {
        location += '?';
        location += EscapeRawQuery(req.raw_query);
      }
      res.SetHeader("Location", location);
      int status = req.method == "GET" ? 301 : 307;
      res.Write(status, "");
      return;
    }
  }
  res.SetHeader("Content-Type", "text/plain");
  res.Write(404, "404 page not found");
}

void WriteBodyTooLarge(Request& req, Response& res) {
  auto envelope = contract::BuildErrorResponse(
      {contract::NewResponseError("413", "request", "request body too large")});
  util::WriteResponse(res, req, envelope, 413, "Router::BodyLimit");
}

}  // namespace korvel::http
