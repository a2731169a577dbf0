/*
 * Turns the body of a sync request into one entry per sale, in the order sent. Failures fall in
 * two tiers: a bad envelope or a sale without a usable id returns an error for the whole body,
 * while any later failure within a sale is kept in that sale's entry. Each element is therefore
 * read twice, first for its id alone and then in full.
 */
#include "internal/contract/sync.h"

#include <string>
#include <utility>

#include "internal/util/json_body.h"

namespace korvel::contract {

namespace {

std::unexpected<Error> Unreadable(const std::string& path, std::string_view what) {
  return Fail(Error("json: field \"" + path + "\" " + std::string(what), ErrorKind::kValidation));
}

// Modifiers are read as any JSON value; a line's must be a list of objects.
Status CheckModifiers(const std::vector<SyncOrderItemRequest>& items, const std::string& path) {
  // Stops at the first bad line. Absent modifiers and an empty array pass; a string in the second
  // line of the first sale is reported as "orders[0].items[1].modifiers".
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& modifiers = items[i].modifiers;
    if (!modifiers) continue;
    bool ok = modifiers->is_array();
    for (size_t m = 0; ok && m < modifiers->size(); ++m) ok = (*modifiers)[m].is_object();
    if (!ok) {
      return Unreadable(path + ".items[" + std::to_string(i) + "].modifiers",
                        "must be an array of objects");
    }
  }
  return {};
}

}  // namespace

Json SyncOrdersResponse::ToJson() const { return fields::ToJson(*this); }

Result<std::vector<SyncOrderEntry>> BindSyncOrdersRequest(const std::string& body) {
  KORVEL_TRY(const nlohmann::json object, binding::ParseJsonObject(body));
  const auto orders = object.find("orders");
  if (orders == object.end() || orders->is_null()) return Unreadable("orders", "is required");
  if (!orders->is_array()) return Unreadable("orders", "must be an array");
  std::vector<SyncOrderEntry> out;
  out.reserve(orders->size());
  for (size_t i = 0; i < orders->size(); ++i) {
    const nlohmann::json& element = (*orders)[i];
    const std::string path = "orders[" + std::to_string(i) + "]";
    if (!element.is_object()) return Unreadable(path, "must be an object");
    // Without its id a sale cannot be answered on its own.
    SyncOrderEntry entry;
    // This reader has its own Finish, so only an id failure returns here; errors in other fields
    // wait for the second reader.
    binding::ObjectReader id(element, path);
    id.Uuid("id", entry.id);
    KORVEL_CHECK(id.Finish());
    if (entry.id.IsNil()) return Unreadable(path + ".id", "is required");

    SyncOrderRequest sale;
    binding::ObjectReader reader(element, path);
    fields::Read(reader, sale, SyncOrderRequest::Fields());
    Status read = reader.Finish();
    // Runs only after a successful read, as it relies on the items being filled in.
    if (read) read = CheckModifiers(sale.items, path);
    if (read) {
      entry.order = std::move(sale);
    } else {
      entry.refused = SyncError{constants::kSyncInvalidOrder, read.error().message};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace korvel::contract
