#pragma once

#include "internal/router/http.h"

namespace korvel::handler {

class HealthHandler {
 public:
  void HealthCheck(http::Request& req, http::Response& res) const;
};

}  // namespace korvel::handler
