/*
 * Declares the HTTP handler for payment methods. It works through a validator and a service
 * supplied from outside and holds no data from one request to the next.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/payment_method_service.h"
#include "internal/validator/payment_method_validator.h"

namespace korvel::handler {

// Routes under /payment-methods. Every operation acts within the caller's organization.
class PaymentMethodHandler {
 public:
  // Only references are kept, so both objects must live at least as long as the handler.
  PaymentMethodHandler(const service::PaymentMethodService& service,
                       const validator::PaymentMethodValidator& validator)
      : service_(service), validator_(validator) {}

  void CreatePaymentMethod(http::Request& req, http::Response& res) const;
  void ListPaymentMethods(http::Request& req, http::Response& res) const;
  void GetPaymentMethod(http::Request& req, http::Response& res) const;
  void UpdatePaymentMethod(http::Request& req, http::Response& res) const;
  void DeletePaymentMethod(http::Request& req, http::Response& res) const;
  // Unlike the other operations, this one takes an organization id from the path as well as the
  // caller's from the context.
  void GetActivePaymentMethodsByOrganization(http::Request& req, http::Response& res) const;

 private:
  // Not owned; the const handler methods share these references across requests.
  const service::PaymentMethodService& service_;
  const validator::PaymentMethodValidator& validator_;
};

}  // namespace korvel::handler
