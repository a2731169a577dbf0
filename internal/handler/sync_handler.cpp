/*
 * Takes a batch of offline sales through binding, a check of the batch and a check of each sale,
 * then hands it to the service and replies with the result. A failure of the batch ends the
 * request, while a bad sale is only marked and stays in the list.
 */
#include "internal/handler/sync_handler.h"

#include <string>

#include "internal/constants/http_errors.h"
#include "internal/constants/sync_codes.h"
#include "internal/handler/operation_reply.h"

namespace korvel::handler {

namespace {

class SyncHandlerImpl final : public SyncHandler {
 public:
  SyncHandlerImpl(const service::SyncService& service, const validator::SyncValidator& validator)
      : service_(service), validator_(validator) {}

  void SyncOrders(http::Request& req, http::Response& res) const override {
    OperationReply op(req, res, "SyncHandler::SyncOrders");
    auto entries = contract::BindSyncOrdersRequest(req.body);
    if (!entries) {
      return op.LogAndRefuse(constants::kCodeSyncInvalidBody, entries.error().message,
                             "request binding failed");
    }
    if (auto valid = validator_.ValidateBatch(*entries); !valid) {
      return op.LogAndRefuse(valid.error().code, valid.error().message,
                             "request validation failed");
    }
    // A sale that breaks a rule is rejected on its own; the others go on.
    for (auto& entry : *entries) {
      // An entry can arrive without an order; there is nothing to validate, and it goes on to the
      // service as it is.
      if (!entry.order) continue;
      if (auto valid = validator_.ValidateOrder(*entry.order); !valid) {
        // The entry keeps its place with a reason but no order. If the second of three sales
        // breaks a rule, the service still receives three entries.
        entry.refused = contract::SyncError{valid.error().code, valid.error().message};
        entry.order.reset();
      }
    }
    auto reply = service_.SyncOrders(op.Info(), *entries);
    // This is a failure of the whole call; rejected sales are counted in a successful reply.
    if (!reply) {
      return op.LogAndRefuse(constants::kCodeInternalError, reply.error().message,
                             "failed to sync orders");
    }
    op.LogSuccess("orders synced: " + std::to_string(reply->created) + " created, " +
                  std::to_string(reply->already_synced) + " already synced, " +
                  std::to_string(reply->rejected) + " rejected");
    op.Send(contract::BuildSuccessResponse(*reply));
  }

 private:
  const service::SyncService& service_;
  const validator::SyncValidator& validator_;
};

}  // namespace

// The caller owns the handler, but the service and validator are only referenced and must outlive
// it.
std::unique_ptr<SyncHandler> NewSyncHandler(const service::SyncService& service,
                                            const validator::SyncValidator& validator) {
  return std::make_unique<SyncHandlerImpl>(service, validator);
}

}  // namespace korvel::handler
