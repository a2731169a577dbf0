#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.h"
#include "internal/router/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /customers. An absent or null `name` reads as empty, which its `required` rule
// refuses; the optional keys stay unset when absent or null.
struct CreateCustomerRequest {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
};

// Body of PUT /customers/:id; only the given keys change.
struct UpdateCustomerRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<bool> is_active;
};

// Query of GET /customers. The texts are kept as sent; the validator trims and lower-cases them.
struct ListCustomersRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::string search;
  std::optional<bool> is_active;
  std::optional<bool> is_default;
  std::string sort_by;
  std::string sort_order;
};

// Body of POST /customers/set-default.
struct SetDefaultCustomerRequest {
  util::Uuid customer_id;
};

struct CustomerResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  bool is_default = false;
  bool is_active = false;
  nlohmann::json metadata = nlohmann::json::object();
  util::Time created_at{};
  util::Time updated_at{};

  // email, phone and address are left out when absent; metadata is always written.
  Json ToJson() const;
};

struct PaginatedCustomerResponse {
  std::vector<CustomerResponse> data;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

// Binders of the JSON bodies and the list query; failures carry the binder's text.
Result<CreateCustomerRequest> BindCreateCustomerRequest(const std::string& body);
Result<UpdateCustomerRequest> BindUpdateCustomerRequest(const std::string& body);
Result<SetDefaultCustomerRequest> BindSetDefaultCustomerRequest(const std::string& body);
ListCustomersRequest BindListCustomersRequest(const http::Request& req);

}  // namespace korvel::contract
