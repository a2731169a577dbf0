#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The public form of an outlet. The table keeps no phone number or business type, so those
// keys always read null and "restaurant".
struct OutletResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::string address;  // "" when the outlet has none
  std::optional<std::string> phone_number;
  std::string business_type;
  std::string currency;
  double tax_rate = 0;
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

struct ListOutletsResponse {
  std::vector<OutletResponse> outlets;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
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
};

// Binds the JSON body of an outlet update; the failure text is the binder's.
Result<UpdateOutletRequest> BindUpdateOutletRequest(const std::string& body);

struct ListOutletsRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> search;
  std::optional<std::string> business_type;
  std::optional<bool> is_active;
  util::Uuid organization_id;
};

// No route creates outlets (onboarding writes the default one); kept for the service layer.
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
