/*
 * Reads typed values out of a request's context and shapes them for handlers and for logging.
 * Context::Get is the common access path, and it makes a missing value look like an empty string,
 * so the functions built on it need no presence checks of their own.
 */
#include "internal/appcontext/context.h"

namespace korvel::appcontext {

// The returned names label the log fields, so changing one changes the log output. Their spelling
// is not uniform: "UserID" but "userRole".
const char* KeyName(key k) {
  switch (k) {
    case key::CorrelationID:
      return "CorrelationID";
    case key::AppID:
      return "AppID";
    case key::AppVersion:
      return "AppVersion";
    case key::AppType:
      return "AppType";
    case key::OrganizationIDKey:
      return "OrganizationIDKey";
    case key::OutletID:
      return "OutletID";
    case key::DeviceOS:
      return "deviceOS";
    case key::Platform:
      return "platform";
    case key::UserLocale:
      return "userLocale";
    case key::UserID:
      return "UserID";
    case key::UserRole:
      return "userRole";
    case key::UserOutletID:
      return "userOutletID";
    case key::TillStaff:
      return "tillStaff";
    case key::kCount:
      break;
  }
  return "";
}

const std::string& Context::Get(key k) const {
  // Static, so the reference returned for a missing value stays valid after the call.
  static const std::string kEmpty;
  const auto& value = values_[static_cast<size_t>(k)];
  return value ? *value : kEmpty;
}

ContextInfo FromRequestContext(const Context& ctx) {
  ContextInfo info;
  info.CorrelationID = ctx.Get(key::CorrelationID);
  info.UserID = util::Uuid::ParseOrNil(ctx.Get(key::UserID));
  info.OrganizationID = util::Uuid::ParseOrNil(ctx.Get(key::OrganizationIDKey));
  info.OutletID = ctx.Get(key::OutletID);
  info.AppVersion = ctx.Get(key::AppVersion);
  info.AppID = ctx.Get(key::AppID);
  info.AppType = ctx.Get(key::AppType);
  info.Platform = ctx.Get(key::Platform);
  info.DeviceOS = ctx.Get(key::DeviceOS);
  info.UserLocale = ctx.Get(key::UserLocale);
  info.UserRole = ctx.Get(key::UserRole);
  if (const std::string& outlet = ctx.Get(key::UserOutletID); !outlet.empty()) {
    // Set only for an id that parses to something other than nil. The user and organization ids
    // above simply become nil when missing or malformed, while OutletID is kept as text.
    if (auto id = util::Uuid::ParseOrNil(outlet); !id.IsNil()) info.UserOutletID = id;
  }
  return info;
}

namespace {
// The order here is the order of the fields in the log. UserRole, UserOutletID and TillStaff are
// not logged.
constexpr key kLogged[] = {
    key::CorrelationID, key::OrganizationIDKey, key::OutletID, key::AppVersion,
    key::AppID,         key::AppType,           key::UserID,   key::Platform,
    key::DeviceOS,      key::UserLocale};
}  // namespace

logger::Fields LogFields(const Context& ctx) {
  logger::Fields fields;
  // Leaves room for one more field to be appended without reallocation.
  fields.reserve(std::size(kLogged) + 1);
  for (key k : kLogged) fields.emplace_back(KeyName(k), ctx.Get(k));
  return fields;
}

logger::ContextLogger NewContextLogger(const Context& ctx, std::string_view method) {
  // Every logger of a request carries these fields, so they are gathered in one buffer.
  size_t bytes = method.size();
  // Sums the lengths of the values; a missing one adds 0 but still gets its field below.
  for (key k : kLogged) bytes += ctx.Get(k).size();
  logger::TextFields fields;
  fields.Reserve(bytes);
  for (key k : kLogged) fields.Add(KeyName(k), ctx.Get(k));
  fields.Add("Method", method);
  return logger::ContextLogger(std::move(fields));
}

const logger::ContextLogger& FromContext(const Context&) { return logger::NonContext(); }

}  // namespace korvel::appcontext
