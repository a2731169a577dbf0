/*
 * Declares the HTTP entry points for outlets; they are const and keep nothing between requests, so
 * all they work with is the service and validator given at construction.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/outlet_service.h"
#include "internal/validator/outlet_validator.h"

namespace korvel::handler {

// GET /api/v1/outlets/list, GET and PUT /api/v1/outlets/:id.
class OutletHandler {
 public:
  OutletHandler(const service::OutletService& service, const validator::OutletValidator& validator)
      : service_(service), validator_(validator) {}

  void ListOutlets(http::Request& req, http::Response& res) const;
  void GetOutlet(http::Request& req, http::Response& res) const;
  void UpdateOutlet(http::Request& req, http::Response& res) const;

 private:
  // Held by reference, so both objects must outlive the handler.
  const service::OutletService& service_;
  const validator::OutletValidator& validator_;
};

}  // namespace korvel::handler
