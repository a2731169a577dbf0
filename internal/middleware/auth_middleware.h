#pragma once

#include <string>
#include <vector>

#include "internal/http/engine.h"
#include "internal/service/auth_service.h"

namespace korvel::middleware {

// The token guard and the role guards of the route groups.
class AuthMiddleware {
 public:
  explicit AuthMiddleware(const service::AuthService& auth) : auth_(auth) {}

  // Admits a request only with a valid bearer token of an active user, and records the
  // user's role, organization, id and outlet (read from the user's current row), and whether
  // the organization lets the role use the till routes, in the context.
  http::Middleware RequireAuth() const;
  // Admits only callers whose role (set by RequireAuth) is one of `roles`.
  http::Middleware RequireRole(std::vector<std::string> roles) const;
  http::Middleware RequireAdminOrManager() const;
  // The till routes: admins and managers, and the caller's role (cashier, waiter) when the
  // organization's till_staff_roles setting lists it (read by RequireAuth with the user row).
  http::Middleware RequireTillRole() const;
  http::Middleware RequireSuperAdmin() const;

 private:
  const service::AuthService& auth_;
};

}  // namespace korvel::middleware
