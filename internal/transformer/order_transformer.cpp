/*
 * Copies the body into the internal create request one field at a time, so a field added to both
 * types stays at its default until a line here copies it.
 */
#include "internal/transformer/order_transformer.h"

namespace korvel::transformer {

models::CreateOrderRequest CreateOrderForSignedInUser(const contract::CreateOrderRequest& r,
                                                      const util::Uuid& user_id) {
  models::CreateOrderRequest out;
  out.outlet_id = r.outlet_id;
  out.user_id = user_id;
  out.table_number = r.table_number;
  out.order_type = r.order_type;
  out.order_items = r.order_items;
  out.notes = r.notes;
  out.customer_name = r.customer_name;
  out.register_session_id = r.register_session_id;
  return out;
}

}  // namespace korvel::transformer
