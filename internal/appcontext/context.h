#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "internal/logger/logger.h"
#include "internal/util/uuid.h"

namespace korvel::appcontext {

// Keys of the per-request values. A private enumeration, so no plain text key can collide.
enum class key {
  CorrelationID,
  AppID,
  AppVersion,
  AppType,
  OrganizationIDKey,
  OutletID,
  DeviceOS,
  Platform,
  UserLocale,
  UserID,
  UserRole,
  // Set by the token guard from the user row, never logged: the outlet the user is assigned
  // to, and "1" when the organization lets the user's role use the till routes.
  UserOutletID,
  TillStaff,
  kCount,
};

// The exact name of a key as it appears in log fields ("OrganizationIDKey", "deviceOS", ...).
const char* KeyName(key k);

// Values of one request. A later Set of a key replaces the earlier value.
class Context {
 public:
  void Set(key k, std::string value) { values_[static_cast<size_t>(k)] = std::move(value); }
  // The stored text, or "" when the key was never set.
  const std::string& Get(key k) const;
  bool Has(key k) const { return values_[static_cast<size_t>(k)].has_value(); }

 private:
  std::array<std::optional<std::string>, static_cast<size_t>(key::kCount)> values_;
};

// What handlers know about the caller.
struct ContextInfo {
  std::string CorrelationID;
  util::Uuid UserID;
  util::Uuid OrganizationID;
  std::string OutletID;
  std::string AppVersion;
  std::string AppID;
  std::string AppType;
  std::string Platform;
  std::string DeviceOS;
  std::string UserLocale;
  std::string UserRole;
  // The signed-in user's outlet, when the user record names one.
  std::optional<util::Uuid> UserOutletID;
};

ContextInfo FromRequestContext(const Context& ctx);

// The log fields of a request, each the text stored under its key ("" when absent).
logger::Fields LogFields(const Context& ctx);

// A logger whose entry carries LogFields(ctx) and "Method": method.
logger::ContextLogger NewContextLogger(const Context& ctx, std::string_view method);

// No request stores a log entry of its own, so this is always the plain process logger.
const logger::ContextLogger& FromContext(const Context& ctx);

}  // namespace korvel::appcontext
