#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/entities/outlet.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// An outlet as every reply shows it: the stored row without its timezone, an absent address
// as "", and two keys the table does not keep, phone_number (always null) and business_type
// (always "restaurant").
struct OutletResponse : entities::Outlet {
  std::string shown_address;
  std::optional<std::string> phone_number;
  std::string business_type = constants::kBusinessTypeRestaurant;

  static OutletResponse Shown(const entities::Outlet& outlet) {
    OutletResponse out;
    static_cast<entities::Outlet&>(out) = outlet;
    out.shown_address = outlet.address.value_or("");
    return out;
  }

  static constexpr auto Fields() {
    using R = OutletResponse;
    return std::tuple{
        fields::Key("id", &R::id),
        fields::Key("organization_id", &R::organization_id),
        fields::Key("name", &R::name),
        fields::Key("address", &R::shown_address),
        fields::Key("phone_number", &R::phone_number),
        fields::Key("business_type", &R::business_type),
        fields::Key("currency", &R::currency),
        fields::Key("tax_rate", &R::tax_rate),
        fields::Key("is_active", &R::is_active),
        fields::Key("created_at", &R::created_at),
        fields::Key("updated_at", &R::updated_at),
    };
  }
};

struct ListOutletsResponse {
  std::vector<OutletResponse> outlets;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListOutletsResponse;
    return std::tuple{
        fields::Key("outlets", &R::outlets),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// Every key is optional; only the given ones change. `organization_id` is never read from the
// body: the handler sets it to the caller's organization.
struct UpdateOutletRequest {
  std::optional<std::string> name;
  std::optional<std::string> address;
  std::optional<std::string> phone_number;
  std::optional<double> tax_rate;
  std::optional<bool> is_active;
  util::Uuid organization_id;

  static constexpr auto Fields() {
    using R = UpdateOutletRequest;
    return std::tuple{
        fields::Key("name", &R::name),
        fields::Key("address", &R::address),
        fields::Key("phone_number", &R::phone_number),
        fields::Key("tax_rate", &R::tax_rate),
        fields::Key("is_active", &R::is_active),
    };
  }
};

// Binds the JSON body of an outlet update; the failure text is the binder's.
inline Result<UpdateOutletRequest> BindUpdateOutletRequest(const std::string& body) {
  return fields::Bind<UpdateOutletRequest>(body);
}

struct ListOutletsRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> search;
  std::optional<std::string> business_type;
  std::optional<bool> is_active;
  util::Uuid organization_id;
};

// No route creates outlets (onboarding writes the default one); kept for the service layer.
// The business type is not stored: every outlet shows "restaurant".
struct CreateOutletRequest {
  util::Uuid organization_id;
  std::string name;
  std::string address;
  std::optional<std::string> phone_number;
  std::string business_type;
  std::string currency;
  double tax_rate = 0;
};

}  // namespace korvel::contract
