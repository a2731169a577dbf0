/*
 * Reads a submitted sale's time and fingerprints its canonical text; an entry already refused or
 * lacking an order passes through without a sale.
 */
#include "internal/transformer/sync_transformer.h"

#include <nlohmann/json.hpp>

#include "internal/util/digest.h"

namespace korvel::transformer {

std::string CanonicalSaleText(const contract::SyncOrderRequest& sale, util::Time occurred_at) {
  nlohmann::ordered_json text = fields::ToJson(sale);
  // Replacing an existing key keeps its position, so 07:00+07:00 and 00:00Z on one day yield the
  // same text.
  text["occurred_at"] = util::FormatRFC3339(occurred_at);
  // Invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return text.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

models::SyncEntry SyncEntryFromBody(const contract::SyncOrderEntry& entry) {
  models::SyncEntry out;
  out.id = entry.id;
  out.refused = entry.refused;
  if (!entry.order || entry.refused) return out;
  auto occurred_at = util::ParseTimestamp(entry.order->occurred_at);
  if (!occurred_at) {
    out.refused =
        models::SyncError{constants::kSyncInvalidOrder, "occurred_at must be an RFC 3339 time"};
    return out;
  }
  models::SyncSale& sale = out.sale.emplace();
  sale.body = *entry.order;
  sale.occurred_at = *occurred_at;
  sale.digest = util::Sha256Hex(CanonicalSaleText(sale.body, sale.occurred_at));
  return out;
}

}  // namespace korvel::transformer
