#pragma once

#include "internal/handler/idempotency.h"
#include "internal/http/http.h"
#include "internal/service/order_service.h"
#include "internal/validator/order_validator.h"

namespace korvel::handler {

// Routes under /orders and /payments. Every failure answers the envelope with one error whose
// entity is "OrderHandler::<operation>". The writes of orders, payments, voids and refunds take
// an optional Idempotency-Key.
class OrderHandler {
 public:
  OrderHandler(const service::OrderService& service, const validator::OrderValidator& validator,
               const Idempotency& idempotency)
      : service_(service), validator_(validator), idempotency_(idempotency) {}

  void CreateOrder(http::Request& req, http::Response& res) const;
  void GetOrderByID(http::Request& req, http::Response& res) const;
  void AddToOrder(http::Request& req, http::Response& res) const;
  void UpdateOrder(http::Request& req, http::Response& res) const;
  void ListOrders(http::Request& req, http::Response& res) const;
  void SetOrderCustomer(http::Request& req, http::Response& res) const;
  void CreatePayment(http::Request& req, http::Response& res) const;
  void RefundPayment(http::Request& req, http::Response& res) const;
  void VoidOrder(http::Request& req, http::Response& res) const;
  void RefundOrder(http::Request& req, http::Response& res) const;

 private:
  const service::OrderService& service_;
  const validator::OrderValidator& validator_;
  const Idempotency& idempotency_;
};

}  // namespace korvel::handler
