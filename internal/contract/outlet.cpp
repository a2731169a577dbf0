/*
 * Writes outlets and pages of outlets as JSON, and reads the body that updates one. The update is
 * parsed as an object, read key by key into optionals, and returned only if the reader reports no
 * error.
 */
#include "internal/contract/outlet.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

Json OutletResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["name"] = name;
  out["address"] = address;
  // The one optional in this reply; absent, it is sent as null instead of dropping the key.
  out["phone_number"] = phone_number ? Json(*phone_number) : Json(nullptr);
  out["business_type"] = business_type;
  out["currency"] = currency;
  out["tax_rate"] = tax_rate;
  out["is_active"] = is_active;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json ListOutletsResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& o : outlets) list.push_back(o.ToJson());
  out["outlets"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<UpdateOutletRequest> BindUpdateOutletRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateOutletRequest req;
  binding::ObjectReader r(*object);
  // `is_active` sent as false must differ from a missing key, so the request has to keep "not
  // given" apart from the value.
  r.String("name", req.name)
      .String("address", req.address)
      .String("phone_number", req.phone_number)
      .Double("tax_rate", req.tax_rate)
      .Bool("is_active", req.is_active);
  // Errors from the chain above surface only here.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
