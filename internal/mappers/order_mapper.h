#pragma once

#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/entities/payment.h"
#include "internal/models/order.h"

// The replies of stored sales rows and the few rules they follow: a reply leaves out texts and
// objects that are empty, an item shows the names of its loaded product and variant, and an
// order shows its loaded items.
namespace korvel::mappers {

// The item with the name of its product (empty when the product was not loaded) and of its
// variant (left out when none was loaded); modifiers that are absent show as null. A line
// stored with a catalog price shows price_differs beside it.
models::OrderItemResponse ItemWithProductNames(const entities::OrderItem& item);
// The order with its loaded items, each as ItemWithProductNames; notes are always null.
models::OrderResponse OrderWithItemNames(const entities::Order& order);
// The payment with its loaded allocations; empty texts and metadata are left out.
models::PaymentResponse PaymentWithoutEmptyTexts(const entities::Payment& payment);

}  // namespace korvel::mappers
