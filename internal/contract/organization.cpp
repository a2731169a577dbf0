/*
 * Reads the bodies that create and update an organization, and writes the organization replies,
 * key by key. Both binders work in the same steps: parse the text as a JSON object, chain the
 * typed reads, then ask the reader whether they succeeded. Replies are built from the inside out,
 * with the nested records producing their own JSON.
 */
#include "internal/contract/organization.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

namespace {
// Gives null for an absent text, so the key remains in the reply. Both branches are Json because
// the two sides of a conditional need a common type.
Json OptionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}
}  // namespace

Result<CreateOrganizationRequest> BindCreateOrganizationRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateOrganizationRequest req;
  binding::ObjectReader r(*object);
  // The chained reads hand back the reader and not a status, so a bad value is not seen at this
  // point.
  r.String("organization_name", req.organization_name)
      .String("organization_email", req.organization_email)
      .String("organization_phone_number", req.organization_phone_number)
      .String("plan_type", req.plan_type)
      .String("admin_name", req.admin_name)
      .String("admin_email", req.admin_email)
      .String("admin_password", req.admin_password)
      .String("outlet_name", req.outlet_name)
      .String("outlet_address", req.outlet_address)
      .String("outlet_timezone", req.outlet_timezone)
      .String("outlet_currency", req.outlet_currency);
  // Has to run before `req` is returned: this is where errors from the reads above come out.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateOrganizationRequest> BindUpdateOrganizationRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateOrganizationRequest req;
  binding::ObjectReader r(*object);
  // The targets are optionals, so a key that is not sent can stay without a value and mean no
  // change.
  r.String("name", req.name)
      .String("email", req.email)
      .String("phone_number", req.phone_number)
      .String("plan_type", req.plan_type);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Json OrganizationResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["name"] = name;
  out["email"] = OptionalText(email);
  out["phone_number"] = OptionalText(phone_number);
  out["plan_type"] = plan_type;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json CreateOrganizationResponse::ToJson() const {
  Json out = Json::object();
  out["organization"] = organization.ToJson();
  out["admin_user"] = admin_user.ToJson();
  out["default_outlet"] = default_outlet.ToJson();
  return out;
}

Json ListOrganizationsResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& o : organizations) list.push_back(o.ToJson());
  out["organizations"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

}  // namespace korvel::contract
