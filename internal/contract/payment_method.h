#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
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
};

// Body of PUT /payment-methods/:id; absent or null keys are not given.
struct UpdatePaymentMethodRequest {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<std::string> processor;
  std::optional<nlohmann::json> configuration;
  std::optional<bool> is_active;
};

// Query of GET /payment-methods. `organization_id` is read but never narrows the list: the
// caller's organization always does.
struct ListPaymentMethodsRequest {
  std::optional<util::Uuid> organization_id;
  std::optional<std::string> type;
  std::optional<bool> is_active;
  std::optional<std::string> search;
  int64_t page = 1;
  int64_t limit = 10;
};

struct PaymentMethodResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  std::optional<nlohmann::json> configuration;
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};

  // `processor` is left out when absent; `configuration` when absent or empty.
  Json ToJson() const;
};

struct ListPaymentMethodsResponse {
  std::vector<PaymentMethodResponse> payment_methods;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

// Binders of the JSON bodies; the failure text is the binder's.
Result<CreatePaymentMethodRequest> BindCreatePaymentMethodRequest(const std::string& body);
Result<UpdatePaymentMethodRequest> BindUpdatePaymentMethodRequest(const std::string& body);
// Reads the list query; values that do not parse keep their defaults or stay unset.
ListPaymentMethodsRequest BindListPaymentMethodsRequest(const http::Request& req);

}  // namespace korvel::contract
