#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/http/http.h"
#include "internal/http/route_doc.h"

namespace korvel::http {

class Chain;

// Hashes std::string and std::string_view alike, so that maps keyed by text are searched with
// a view of the request's text instead of a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

using HandlerFunc = std::function<void(Request&, Response&)>;
// A middleware runs its part and calls chain.Next(req, res) to continue; returning without
// calling Next stops the chain.
using Middleware = std::function<void(Request&, Response&, Chain&)>;

// Request bodies larger than this are refused with 413 on ordinary JSON routes.
inline constexpr size_t kDefaultBodyLimit = 1 << 20;  // 1 MiB

struct Route {
  std::string method;
  std::string pattern;
  std::vector<std::string> param_names;
  // The route group's chain (its guards), outermost first. When the body is still to come it
  // runs as soon as the header is read, before the body (see Request::admit_body): it may
  // read the header and the context, never the body.
  std::vector<Middleware> middleware;
  HandlerFunc handler;
  size_t body_limit = kDefaultBodyLimit;
  size_t index = 0;             // position in the route table, from 0
  std::optional<RouteDoc> doc;  // the route's entry in the API document
  // The handler (and every middleware on its way) never waits on the database, a file or
  // another service: the transport then runs it on the thread that read the request.
  bool non_blocking = false;
};

// Returned by the registration calls so that the API document entry can follow the route:
// group.GET("/:id", handler).Doc({...}).
class RouteRef {
 public:
  explicit RouteRef(Route& route) : route_(route) {}
  RouteRef& Doc(RouteDoc doc) {
    route_.doc = std::move(doc);
    return *this;
  }
  RouteRef& NonBlocking() {
    route_.non_blocking = true;
    return *this;
  }

 private:
  Route& route_;
};

class Chain {
 public:
  Chain(const std::vector<Middleware>& middleware, const HandlerFunc& last)
      : middleware_(middleware), last_(last) {}
  void Next(Request& req, Response& res);

 private:
  const std::vector<Middleware>& middleware_;
  const HandlerFunc& last_;
  size_t index_ = 0;
};

class Engine;

// A path prefix with its own middleware, inherited by nested groups.
class RouteGroup {
 public:
  RouteGroup(Engine& engine, std::string prefix, std::vector<Middleware> middleware)
      : engine_(engine), prefix_(std::move(prefix)), middleware_(std::move(middleware)) {}

  RouteGroup Group(std::string_view relative, std::vector<Middleware> middleware = {}) const;
  RouteRef Handle(std::string_view method, std::string_view relative, HandlerFunc handler,
                  size_t body_limit = kDefaultBodyLimit) const;
  RouteRef GET(std::string_view path, HandlerFunc h) const {
    return Handle("GET", path, std::move(h));
  }
  RouteRef POST(std::string_view path, HandlerFunc h) const {
    return Handle("POST", path, std::move(h));
  }
  RouteRef PUT(std::string_view path, HandlerFunc h) const {
    return Handle("PUT", path, std::move(h));
  }
  RouteRef DELETE(std::string_view path, HandlerFunc h) const {
    return Handle("DELETE", path, std::move(h));
  }

 private:
  Engine& engine_;
  std::string prefix_;
  std::vector<Middleware> middleware_;
};

// The route table and the global middleware. Matching walks a tree of path segments per
// method (no regular expressions); a fixed segment is tried before a parameter.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Use(Middleware middleware) { global_.push_back(std::move(middleware)); }
  RouteGroup Group(std::string_view prefix, std::vector<Middleware> middleware = {});
  Route& AddRoute(Route route);
  // Every route in the order of registration.
  std::vector<const Route*> Routes() const;

  // Runs the global middleware and then the matched route, a trailing-slash redirect, or the
  // plain-text 404. With Request::admit_body set (the header read, the body still to come) the
  // route's chain runs in place of the route and the reply is deferred when it admits the
  // request; the transport then reads the body and serves the request again with
  // Request::admitted, which runs the handler alone.
  void ServeHTTP(Request& req, Response& res) const;
  // Runs the global middleware with `reply` in place of routing: for requests the transport
  // refused before they could be routed, which still get a correlation id and a log line.
  void ServeRefused(Request& req, Response& res, const HandlerFunc& reply) const;

  // The largest body any route accepts; the transport reads no more than this.
  size_t MaxBodyLimit() const { return max_body_limit_; }

  using Match = RouteMatch;
  Match Find(std::string_view method, std::string_view path) const;

 private:
  struct Node;
  static const Route* Walk(const Node* node, std::span<const std::string_view> segments,
                           size_t depth, std::vector<std::string>& values);
  void Dispatch(Request& req, Response& res) const;

  std::vector<Middleware> global_;
  std::vector<std::unique_ptr<Route>> routes_;
  TextMap<std::unique_ptr<Node>> trees_;
  size_t max_body_limit_ = kDefaultBodyLimit;
  HandlerFunc dispatch_;
};

// The envelope written for a body above a route's limit.
void WriteBodyTooLarge(Request& req, Response& res);

}  // namespace korvel::http
