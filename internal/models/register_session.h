#pragma once

#include "internal/contract/register_session.h"
#include "internal/models/register.h"

namespace korvel::models {

// The session requests and replies are the API's records one for one.
using OpenRegisterSessionRequest = contract::OpenRegisterSessionRequest;
using CreateCashMovementRequest = contract::CreateCashMovementRequest;
using CloseRegisterSessionRequest = contract::CloseRegisterSessionRequest;
using SessionReport = contract::SessionReport;
using RegisterSessionResponse = contract::RegisterSessionResponse;
using CashMovementResponse = contract::CashMovementResponse;

}  // namespace korvel::models
