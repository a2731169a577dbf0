#pragma once

#include "internal/contract/order.h"
#include "internal/models/order.h"
#include "internal/util/uuid.h"

namespace korvel::transformer {

// The internal create request: the body's fields with the signed-in user in place of the
// body's user id; no customer and no metadata on this route.
models::CreateOrderRequest CreateOrderForSignedInUser(const contract::CreateOrderRequest& r,
                                                      const util::Uuid& user_id);

}  // namespace korvel::transformer
