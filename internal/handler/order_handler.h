#pragma once

#include "internal/handler/idempotency.h"
#include "internal/http/http.h"
#include "internal/service/order_service.h"
#include "internal/validator/order_validator.h"

namespace korvel::handler {

// Routes under /orders. Every failure answers the envelope with one error whose entity is
// "OrderHandler::<operation>".
class OrderHandler {
 public:
  OrderHandler(const service::OrderService& service, const validator::OrderValidator& validator)
      : service_(service), validator_(validator) {}
  // As above; POST /orders then takes an optional Idempotency-Key.
  OrderHandler(const service::OrderService& service, const validator::OrderValidator& validator,
               const Idempotency& idempotency)
      : service_(service), validator_(validator), idempotency_(&idempotency) {}

  void CreateOrder(http::Request& req, http::Response& res) const;
  void GetOrderByID(http::Request& req, http::Response& res) const;
  void AddToOrder(http::Request& req, http::Response& res) const;
  void UpdateOrder(http::Request& req, http::Response& res) const;
  void ListOrders(http::Request& req, http::Response& res) const;
  void SetOrderCustomer(http::Request& req, http::Response& res) const;

 private:
  const service::OrderService& service_;
  const validator::OrderValidator& validator_;
  const Idempotency* idempotency_ = nullptr;
};

}  // namespace korvel::handler
