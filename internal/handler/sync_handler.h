#pragma once

#include <memory>

#include "internal/http/http.h"
#include "internal/service/sync_service.h"
#include "internal/validator/sync_validator.h"

namespace korvel::handler {

// POST /sync/orders: the sales a till rang while offline. The reply is the envelope with the
// operation as entity ("SyncHandler::SyncOrders"): 200 with one result per sale, each created,
// already synced or rejected on its own; the request as a whole is refused with 400
// sync_invalid_body (a body that is not {"orders": [...]}, a sale without a readable id) or
// sync_validation_failed (no sale, more than 100), and fails with 500 internal_error.
class SyncHandler {
 public:
  virtual ~SyncHandler() = default;
  virtual void SyncOrders(http::Request& req, http::Response& res) const = 0;
};

std::unique_ptr<SyncHandler> NewSyncHandler(const service::SyncService& service,
                                            const validator::SyncValidator& validator);

}  // namespace korvel::handler
