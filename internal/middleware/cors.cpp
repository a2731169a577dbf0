/*
 * Decides from the Origin header which CORS headers a reply gets. The constructor normalizes the
 * configured origins once, and each request's Origin goes through the same normalization before
 * the lookup, so both sides compare in one form. Handle then either passes the request on or, for
 * a preflight of an allowed origin, answers it without calling next.
 */
#include "internal/middleware/cors.h"

#include <algorithm>
#include <cctype>

#include "internal/util/strings.h"

namespace korvel::middleware {

namespace {
constexpr const char* kAllowedMethods = "GET, POST, PUT, DELETE, OPTIONS";
// The request headers the API reads: the token, the body type, idempotency and the client
// headers copied into the request context.
constexpr const char* kAllowedHeaders =
    "Authorization, Content-Type, Idempotency-Key, debug-id, x-appid, x-appversion, X-AppType, "
    "x_organization_id, x_owner_id, X-DeviceOS, X-Platform, x-user-locale, Accept-Language, "
    "locale";
constexpr const char* kExposedHeaders = "debug-id, Location, Idempotent-Replayed";
// Browsers may reuse a preflight answer for ten minutes, so a changed list reaches them with that
// delay.
constexpr const char* kMaxAgeSeconds = "600";

std::string NormalizeOrigin(std::string origin) {
  origin = util::Trim(origin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}
}  // namespace

Cors::Cors(const std::vector<std::string>& allowed_origins, bool allow_credentials)
    : allow_credentials_(allow_credentials) {
  for (const auto& entry : allowed_origins) {
    std::string origin = NormalizeOrigin(entry);
    if (origin == "*") {
      any_origin_ = true;
    } else if (!origin.empty()) {
      origins_.push_back(std::move(origin));
    }
  }
}

bool Cors::Allowed(const std::string& origin) const {
  // Holds even under "*": a request without Origin gets no allow headers.
  if (origin.empty()) return false;
  if (any_origin_) return true;
  return std::find(origins_.begin(), origins_.end(), NormalizeOrigin(origin)) != origins_.end();
}

http::Middleware Cors::Middleware() const {
  // A copy: the engine may outlive the object that built it.
  return [cors = *this](http::Request& req, http::Response& res, http::Chain& next) {
    cors.Handle(req, res, next);
  };
}

void Cors::Handle(http::Request& req, http::Response& res, http::Chain& next) const {
  const std::string& origin = req.Header("Origin");
  // Replies differ by Origin whenever a list of origins is configured.
  if (!any_origin_) res.SetHeader("Vary", "Origin");
  if (!Allowed(origin)) {
    // The request still runs; without the allow header the browser withholds the reply from the
    // page.
    next.Next(req, res);
    return;
  }
  if (any_origin_) {
    res.SetHeader("Access-Control-Allow-Origin", "*");
  } else {
    // Echoed as the client spelled it, because browsers compare it with the origin they sent and
    // accept no list here.
    res.SetHeader("Access-Control-Allow-Origin", origin);
    if (allow_credentials_) res.SetHeader("Access-Control-Allow-Credentials", "true");
  }
  bool preflight = req.method == "OPTIONS" && !req.Header("Access-Control-Request-Method").empty();
  if (!preflight) {
    res.SetHeader("Access-Control-Expose-Headers", kExposedHeaders);
    next.Next(req, res);
    return;
  }
  // Preflights carry no Authorization header, so this has to run ahead of RequireAuth.
  res.SetHeader("Access-Control-Allow-Methods", kAllowedMethods);
  res.SetHeader("Access-Control-Allow-Headers", kAllowedHeaders);
  res.SetHeader("Access-Control-Max-Age", kMaxAgeSeconds);
  // A 204 has no body, so a type set earlier in the chain is dropped.
  res.headers.erase("Content-Type");
  res.Write(204, "");
}

}  // namespace korvel::middleware
