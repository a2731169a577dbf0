#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/customer.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The keys a create and an update body share, in body order.
template <class R>
constexpr auto CustomerBodyFields() {
  return std::tuple{fields::Key("name", &R::name), fields::Key("email", &R::email),
                    fields::Key("phone", &R::phone), fields::Key("address", &R::address)};
}

// Body of POST /customers. An absent or null `name` reads as empty, which its `required` rule
// refuses; the optional keys stay unset when absent or null.
struct CreateCustomerRequest {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;

  static constexpr auto Fields() { return CustomerBodyFields<CreateCustomerRequest>(); }
};

// Body of PUT /customers/:id; only the given keys change.
struct UpdateCustomerRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<bool> is_active;

  static constexpr auto Fields() {
    using R = UpdateCustomerRequest;
    return std::tuple_cat(CustomerBodyFields<R>(),
                          std::tuple{fields::Key("is_active", &R::is_active)});
  }
};

// Query of GET /customers: the list filter, the page and the order. The texts are kept as
// sent; the validator trims and lower-cases them.
struct ListCustomersRequest : entities::CustomerListFilter {
  int64_t page = 1;
  int64_t limit = 10;
  std::string sort_by;
  std::string sort_order;
};

// Body of POST /customers/set-default.
struct SetDefaultCustomerRequest {
  util::Uuid customer_id;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("customer_id", &SetDefaultCustomerRequest::customer_id)};
  }
};

// A customer is shown as its stored row: email, phone and address left out when absent.
using CustomerResponse = entities::Customer;

struct PaginatedCustomerResponse {
  std::vector<CustomerResponse> data;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = PaginatedCustomerResponse;
    return std::tuple{fields::Key("data", &R::data), fields::Key("total_count", &R::total_count),
                      fields::Key("page", &R::page), fields::Key("limit", &R::limit),
                      fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// Binders of the JSON bodies; failures carry the binder's text.
inline Result<CreateCustomerRequest> BindCreateCustomerRequest(const std::string& body) {
  return fields::Bind<CreateCustomerRequest>(body);
}
inline Result<UpdateCustomerRequest> BindUpdateCustomerRequest(const std::string& body) {
  return fields::Bind<UpdateCustomerRequest>(body);
}
inline Result<SetDefaultCustomerRequest> BindSetDefaultCustomerRequest(const std::string& body) {
  return fields::Bind<SetDefaultCustomerRequest>(body);
}

}  // namespace korvel::contract
