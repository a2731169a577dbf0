#pragma once

#include <string>
#include <vector>

#include "internal/http/engine.h"

namespace korvel::middleware {

// Cross-origin access for browser clients. An allowed Origin gets Access-Control-Allow-Origin
// on every reply and its preflight OPTIONS requests answered with 204; any other origin gets
// no CORS header at all. "*" in the list allows every origin, never with credentials.
// Access-Control-Allow-Credentials is sent only when `allow_credentials` asks for it (bearer
// tokens need no cookies).
class Cors {
 public:
  explicit Cors(const std::vector<std::string>& allowed_origins, bool allow_credentials = false);

  bool Enabled() const { return any_origin_ || !origins_.empty(); }
  http::Middleware Middleware() const;
  void Handle(http::Request& req, http::Response& res, http::Chain& next) const;

 private:
  bool Allowed(const std::string& origin) const;

  bool any_origin_ = false;
  bool allow_credentials_ = false;
  std::vector<std::string> origins_;  // scheme://host[:port], lower case, no trailing slash
};

}  // namespace korvel::middleware
