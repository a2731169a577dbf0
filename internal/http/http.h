#pragma once

// The service's own request and reply types. Handlers, middleware and the router speak only
// these; the HTTP library is confined to the transport in internal/app.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/util/strings.h"

namespace korvel::http {

// Transparent, so a lookup by a string_view needs no std::string of the name.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      char x = Lower(a[i]), y = Lower(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }

 private:
  static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
};

using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct Route;
struct Response;

// A route found for a method and path, with the values of its path parameters in order.
struct RouteMatch {
  const Route* route = nullptr;
  std::vector<std::string> values;
};

struct Request {
  std::string method;
  std::string path;       // decoded path without the query
  std::string raw_query;  // the text after '?', as sent
  std::string body;
  std::string remote_addr;
  Headers headers;
  std::multimap<std::string, std::string> query;  // decoded query values
  std::vector<std::pair<std::string, std::string>> path_params;
  appcontext::Context context;
  const Route* route = nullptr;  // the matched route, set by the router
  // The route the transport found for this method and path already (it needs the route's body
  // limit before the body is read); the router takes it instead of searching again.
  std::optional<RouteMatch> found;
  // Set by the transport while the body is still to come (the body is then empty): the router
  // runs the route's chain (its guards) up to the handler and calls this in the handler's
  // place. It reserves what the body needs and returns true, or writes the refusal and
  // returns false. A route's chain therefore reads only the header and the context.
  std::function<bool(Request&, Response&)> admit_body;
  // The context the route's chain left when it admitted this request before its body came:
  // the router puts it back and runs the handler alone, so the guards run once per request.
  std::optional<appcontext::Context> admitted;

  // The first value of a header, "" when absent; valid while the request's headers are
  // unchanged.
  const std::string& Header(std::string_view name) const;
  // A path parameter (":id" -> Param("id")), "" when the route has none.
  std::string Param(std::string_view name) const;
  // The first value of a query key, nullopt when the key is absent.
  std::optional<std::string> Query(std::string_view name) const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  bool written = false;
  // The router admitted a request whose body is still to come: there is no reply yet, and
  // nothing is sent, logged or counted for this pass; the request is once it is answered.
  bool deferred = false;

  // Sets a header, replacing one of the same name. A name that is not an HTTP token or a value
  // with CR, LF or another control byte (tab aside) is refused: dropped and logged, so that no
  // text from a request can add headers or a body to the reply.
  void SetHeader(std::string_view name, std::string_view value);
  // Drops (and logs) every header SetHeader would refuse; for headers placed directly.
  void DropUnsafeHeaders();
  bool HasHeader(const std::string& name) const { return headers.contains(name); }
  // Writes status and body; keeps a content type that is already set.
  void Write(int status_code, std::string content);
};

// Whether a reply header may carry this name and value (see Response::SetHeader).
bool IsSafeHeaderName(std::string_view name);
bool IsSafeHeaderValue(std::string_view value);

// The standard reason phrase of a status code ("Not Found").
const char* StatusText(int status);

}  // namespace korvel::http
