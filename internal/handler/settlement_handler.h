#pragma once

#include "internal/handler/idempotency.h"
#include "internal/http/http.h"
#include "internal/service/settlement_service.h"
#include "internal/validator/settlement_validator.h"

namespace korvel::handler {

// POST /payments, /payments/:id/refund, /orders/void and /orders/:id/refund. Replies are the
// envelope with word codes and the entity "OrderHandler::<operation>"; each route takes an
// optional Idempotency-Key.
class SettlementHandler {
 public:
  SettlementHandler(const service::SettlementService& service,
                    const validator::SettlementValidator& validator, const Idempotency& idempotency)
      : service_(service), validator_(validator), idempotency_(idempotency) {}

  void CreatePayment(http::Request& req, http::Response& res) const;
  void RefundPayment(http::Request& req, http::Response& res) const;
  void VoidOrder(http::Request& req, http::Response& res) const;
  void RefundOrder(http::Request& req, http::Response& res) const;

 private:
  const service::SettlementService& service_;
  const validator::SettlementValidator& validator_;
  const Idempotency& idempotency_;
};

}  // namespace korvel::handler
