/*
 * Declares the conversions from stored payment methods to API replies, one for a single method and
 * one for a list.
 */
#pragma once

#include <vector>

#include "internal/entities/payment_method.h"
#include "internal/models/payment_method.h"

namespace korvel::mappers {

models::PaymentMethodResponse PaymentMethodEntityToResponse(const entities::PaymentMethod& m);
std::vector<models::PaymentMethodResponse> PaymentMethodEntitiesToResponses(
    const std::vector<entities::PaymentMethod>& methods);

}  // namespace korvel::mappers
