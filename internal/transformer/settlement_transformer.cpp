/*
 * Writes a payment entity as the JSON object sent to clients. Ids become text and times RFC 3339
 * text, while amounts are copied as they are. Optional fields are tested before each write, so an
 * absent value leaves its key out instead of showing null.
 */
#include "internal/transformer/settlement_transformer.h"

#include "internal/util/time.h"

namespace korvel::transformer {

contract::Json PaymentEntityToContractJson(const entities::Payment& p) {
  contract::Json out = contract::Json::object();
  out["id"] = p.id.ToString();
  out["order_id"] = p.order_id.ToString();
  out["payment_method_id"] = p.payment_method_id.ToString();
  out["amount"] = p.amount;
  out["status"] = p.status;
  // Tests presence before reading the text; an empty text counts as absent.
  if (p.transaction_id && !p.transaction_id->empty()) out["transaction_id"] = *p.transaction_id;
  out["split_number"] = p.split_number;
  out["split_total"] = p.split_total;
  if (p.split_description && !p.split_description->empty()) {
    out["split_description"] = *p.split_description;
  }
  // Written even without a refund, unlike the reason, time and user below.
  out["refund_amount"] = p.refund_amount;
  if (p.refund_reason && !p.refund_reason->empty()) out["refund_reason"] = *p.refund_reason;
  if (p.refunded_at) out["refunded_at"] = util::FormatRFC3339(*p.refunded_at);
  if (p.refunded_by) out["refunded_by"] = p.refunded_by->ToString();
  // The pointer-like value is tested before it is read. Dumping and parsing again rebuilds the
  // metadata as the reply's own Json type.
  if (const auto& metadata = p.metadata.Value(); metadata && !metadata->empty()) {
    out["metadata"] = contract::Json::parse(metadata->dump());
  }
  out["created_at"] = util::FormatRFC3339(p.created_at);
  out["updated_at"] = util::FormatRFC3339(p.updated_at);
  // The key appears only with at least one allocation, so clients never receive an empty array.
  if (!p.PaymentOrderItems.empty()) {
    contract::Json items = contract::Json::array();
    for (const auto& a : p.PaymentOrderItems) {
      contract::Json item = contract::Json::object();
      item["id"] = a.id.ToString();
      item["payment_id"] = a.payment_id.ToString();
      item["order_item_id"] = a.order_item_id.ToString();
      item["amount"] = a.amount;
      item["created_at"] = util::FormatRFC3339(a.created_at);
      item["updated_at"] = util::FormatRFC3339(a.updated_at);
      items.push_back(std::move(item));
    }
    out["payment_order_items"] = std::move(items);
  }
  return out;
}

}  // namespace korvel::transformer
