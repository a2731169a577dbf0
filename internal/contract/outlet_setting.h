#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "internal/entities/outlet_setting.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// What the receipt printer of an outlet prints at the head and foot of a receipt. The reply
// holds every text; the body of PUT /outlets/printer-setting/:outlet_id has the same keys, and
// an absent or null key there leaves its setting as it is.
template <class Text>
struct PrinterSettingsRecord {
  Text outlet_name;
  Text address;
  Text phone_number;
  Text paper_size;
  Text footer;
  Text footer_hashtag;

  static constexpr auto Fields() {
    using R = PrinterSettingsRecord;
    return std::tuple{
        fields::Key("outlet_name", &R::outlet_name),
        fields::Key("address", &R::address),
        fields::Key("phone_number", &R::phone_number),
        fields::Key("paper_size", &R::paper_size),
        fields::Key("footer", &R::footer),
        fields::Key("footer_hashtag", &R::footer_hashtag),
    };
  }
  Json ToJson() const { return fields::ToJson(*this); }
};
using OutletPrinterSettings = PrinterSettingsRecord<std::string>;
using UpdateOutletPrinterSettingsRequest = PrinterSettingsRecord<std::optional<std::string>>;

// One key/value setting of an outlet is shown as its stored row.
using OutletSettingResponse = entities::OutletSetting;

struct CreateOutletSettingRequest {
  util::Uuid outlet_id;
  std::string key;
  std::string value;
};

struct UpdateOutletSettingRequest {
  std::string value;
};

// Binds the printer-settings body; the failure text is the binder's.
inline Result<UpdateOutletPrinterSettingsRequest> BindUpdateOutletPrinterSettingsRequest(
    const std::string& body) {
  return fields::Bind<UpdateOutletPrinterSettingsRequest>(body);
}

}  // namespace korvel::contract
