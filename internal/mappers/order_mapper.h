#pragma once

#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/entities/payment.h"
#include "internal/models/order.h"

namespace korvel::mappers {

// The internal records of stored rows. Items and payments are filled from the loaded relations;
// an item's product name is empty, and its variant name absent, when they were not loaded.
models::OrderResponse OrderEntityToResponse(const entities::Order& order);
models::OrderItemResponse OrderItemEntityToResponse(const entities::OrderItem& item);
models::PaymentResponse PaymentEntityToResponse(const entities::Payment& payment);

}  // namespace korvel::mappers
