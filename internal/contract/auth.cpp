/*
 * Writes a login reply as JSON, nesting the user's own ToJson result.
 */
#include "internal/contract/auth.h"

namespace korvel::contract {

Json LoginResponse::ToJson() const {
  Json out = Json::object();
  out["token"] = token;
  out["expires_at"] = util::FormatRFC3339(expires_at);
  out["user"] = user.ToJson();
  return out;
}

}  // namespace korvel::contract
