/*
 * Turns outlet settings into JSON replies and reads the printer-settings update body. Both writers
 * build a fresh object key by key; the binder parses the text, lets one reader fill the request
 * and hands it out only once Finish() succeeds.
 */
#include "internal/contract/outlet_setting.h"

#include "internal/http/binding.h"

namespace korvel::contract {

Json OutletPrinterSettings::ToJson() const {
  Json out = Json::object();
  out["outlet_name"] = outlet_name;
  out["address"] = address;
  out["phone_number"] = phone_number;
  out["paper_size"] = paper_size;
  out["footer"] = footer;
  out["footer_hashtag"] = footer_hashtag;
  return out;
}

Json OutletSettingResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["outlet_id"] = outlet_id.ToString();
  out["key"] = key;
  // An unset value is written as null, so the reply has the same six keys either way.
  out["value"] = value ? Json(*value) : Json(nullptr);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Result<UpdateOutletPrinterSettingsRequest> BindUpdateOutletPrinterSettingsRequest(
    const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateOutletPrinterSettingsRequest req;
  binding::ObjectReader r(*object);
  r.String("outlet_name", req.outlet_name)
      .String("address", req.address)
      .String("phone_number", req.phone_number)
      .String("paper_size", req.paper_size)
      .String("footer", req.footer)
      .String("footer_hashtag", req.footer_hashtag);
  // The chained reads are not checked one by one; a failure among them can only leave through this
  // result.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
