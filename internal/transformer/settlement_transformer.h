#pragma once

#include "internal/contract/response.h"
#include "internal/entities/payment.h"

namespace korvel::transformer {

// The payment reply: keys in their fixed order; transaction id, split description, refund
// reason, time and user, metadata and allocations are left out when empty.
contract::Json PaymentEntityToContractJson(const entities::Payment& payment);

}  // namespace korvel::transformer
