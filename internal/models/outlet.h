#pragma once

#include <optional>
#include <string>

#include "internal/contract/outlet.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// The internal outlet record, copied column by column from the stored row.
struct OutletResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> address;
  std::optional<std::string> timezone;
  std::string currency;
  double tax_rate = 0;
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};
};

// The internal update request is a field-for-field copy of the API record, so one type serves
// both.
using UpdateOutletRequest = contract::UpdateOutletRequest;

struct CreateOutletRequest {
  util::Uuid organization_id;
  std::string name;
  std::string address;
  std::optional<std::string> phone_number;
  std::string business_type;
  std::string currency;
  double tax_rate = 0;
};

}  // namespace korvel::models
