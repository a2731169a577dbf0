#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/payment_method.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /payment-methods. `organization_id` must be sent (its rule is checked) but the
// service replaces it with the caller's organization.
struct CreatePaymentMethodRequest {
  util::Uuid organization_id;
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  std::optional<nlohmann::json> configuration;
  std::optional<bool> is_active;

  static constexpr auto Fields() {
    using R = CreatePaymentMethodRequest;
    return std::tuple{fields::Key("organization_id", &R::organization_id),
                      fields::Key("name", &R::name),
                      fields::Key("type", &R::type),
                      fields::Key("processor", &R::processor),
                      fields::Key("configuration", &R::configuration),
                      fields::Key("is_active", &R::is_active)};
  }
};

// Body of PUT /payment-methods/:id; absent or null keys are not given.
struct UpdatePaymentMethodRequest {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<std::string> processor;
  std::optional<nlohmann::json> configuration;
  std::optional<bool> is_active;

  static constexpr auto Fields() {
    using R = UpdatePaymentMethodRequest;
    return std::tuple{fields::Key("name", &R::name), fields::Key("type", &R::type),
                      fields::Key("processor", &R::processor),
                      fields::Key("configuration", &R::configuration),
                      fields::Key("is_active", &R::is_active)};
  }
};

// Query of GET /payment-methods: the list filter and the page asked for. An `organization_id`
// in the query never narrows the list: the caller's organization always does.
struct ListPaymentMethodsRequest : entities::PaymentMethodListFilter {
  int64_t page = 1;
  int64_t limit = 10;
};

// A payment method is shown as its stored row (see entities::PaymentMethod for the keys left
// out).
using PaymentMethodResponse = entities::PaymentMethod;

struct ListPaymentMethodsResponse {
  std::vector<PaymentMethodResponse> payment_methods;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListPaymentMethodsResponse;
    return std::tuple{fields::Key("payment_methods", &R::payment_methods),
                      fields::Key("total_count", &R::total_count), fields::Key("page", &R::page),
                      fields::Key("limit", &R::limit), fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// Binders of the JSON bodies; the failure text is the binder's.
inline Result<CreatePaymentMethodRequest> BindCreatePaymentMethodRequest(const std::string& body) {
  return fields::Bind<CreatePaymentMethodRequest>(body);
}
inline Result<UpdatePaymentMethodRequest> BindUpdatePaymentMethodRequest(const std::string& body) {
  return fields::Bind<UpdatePaymentMethodRequest>(body);
}

}  // namespace korvel::contract
