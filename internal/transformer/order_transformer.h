#pragma once

#include "internal/contract/order.h"
#include "internal/models/order.h"
#include "internal/util/uuid.h"

namespace korvel::transformer {

// The internal create request: the body's fields with the signed-in user as user id; no
// customer and no metadata on this route.
models::CreateOrderRequest CreateOrderRequestToModel(const contract::CreateOrderRequest& r,
                                                     const util::Uuid& user_id);
models::AddToOrderRequest AddToOrderRequestToModel(const contract::AddToOrderRequest& r);
models::UpdateOrderRequest UpdateOrderRequestToModel(const contract::UpdateOrderRequest& r);
// Ids that are not UUIDs, booleans and dates that do not parse, and empty texts are dropped.
models::ListOrdersRequest ListOrdersQueryToModel(const contract::ListOrdersQuery& q);

contract::OrderItemResponse OrderItemModelToContract(const models::OrderItemResponse& r);
contract::OrderResponse OrderModelToContract(const models::OrderResponse& r);
contract::PaymentResponse PaymentModelToContract(const models::PaymentResponse& r);
contract::AddToOrderResponse AddToOrderModelToContract(const models::AddToOrderResponse& r);
contract::ListOrdersResponse ListOrdersModelToContract(const models::ListOrdersResponse& r);

}  // namespace korvel::transformer
