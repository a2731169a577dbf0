/*
 * Declares the HTTP entry points for customers, which check input with a validator and pass it to
 * a service. The object keeps no state of its own between requests; what a call needs comes from
 * its request.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/customer_service.h"
#include "internal/validator/customer_validator.h"

namespace korvel::handler {

// Routes under /customers. Every operation acts within the caller's organization.
class CustomerHandler {
 public:
  CustomerHandler(const service::CustomerService& service,
                  const validator::CustomerValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateCustomer(http::Request& req, http::Response& res) const;
  void ListCustomers(http::Request& req, http::Response& res) const;
  void GetCustomer(http::Request& req, http::Response& res) const;
  void UpdateCustomer(http::Request& req, http::Response& res) const;
  void DeleteCustomer(http::Request& req, http::Response& res) const;
  void SetDefaultCustomer(http::Request& req, http::Response& res) const;
  void GetDefaultCustomer(http::Request& req, http::Response& res) const;

 private:
  // The constructor only binds these references, so both objects must outlive the handler.
  const service::CustomerService& service_;
  const validator::CustomerValidator& validator_;
};

}  // namespace korvel::handler
