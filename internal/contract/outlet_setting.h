#pragma once

#include <optional>
#include <string>

#include "internal/http/envelope.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// What the receipt printer of an outlet prints at the head and foot of a receipt.
struct OutletPrinterSettings {
  std::string outlet_name;
  std::string address;
  std::string phone_number;
  std::string paper_size;
  std::string footer;
  std::string footer_hashtag;

  Json ToJson() const;
};

// Body of PUT /outlets/printer-setting/:outlet_id; an absent or null key leaves its setting as
// it is.
struct UpdateOutletPrinterSettingsRequest {
  std::optional<std::string> outlet_name;
  std::optional<std::string> address;
  std::optional<std::string> phone_number;
  std::optional<std::string> paper_size;
  std::optional<std::string> footer;
  std::optional<std::string> footer_hashtag;
};

// One key/value setting of an outlet.
struct OutletSettingResponse {
  util::Uuid id;
  util::Uuid outlet_id;
  std::string key;
  std::optional<std::string> value;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

struct CreateOutletSettingRequest {
  util::Uuid outlet_id;
  std::string key;
  std::string value;
};

struct UpdateOutletSettingRequest {
  std::string value;
};

// Binds the printer-settings body; the failure text is the binder's.
Result<UpdateOutletPrinterSettingsRequest> BindUpdateOutletPrinterSettingsRequest(
    const std::string& body);

}  // namespace korvel::contract
