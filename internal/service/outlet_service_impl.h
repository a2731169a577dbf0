/*
 * Declares the concrete outlet service as a final class over a borrowed outlet processor. Its
 * overrides are const and return envelopes, and the processor reference is its only data member,
 * so nothing is remembered from one call to the next.
 */
#pragma once

#include "internal/processor/outlet_processor.h"
#include "internal/service/outlet_service.h"

namespace korvel::service {

class OutletServiceImpl final : public OutletService {
 public:
  explicit OutletServiceImpl(const processor::OutletProcessor& processor) : processor_(processor) {}

  contract::Response ListOutlets(const appcontext::ContextInfo& ctx,
                                 const contract::ListOutletsRequest& req) const override;
  contract::Response GetOutletByID(const appcontext::ContextInfo& ctx,
                                   const util::Uuid& organization_id,
                                   const util::Uuid& outlet_id) const override;
  contract::Response UpdateOutlet(const appcontext::ContextInfo& ctx, const util::Uuid& outlet_id,
                                  const contract::UpdateOutletRequest& req) const override;
  contract::Response CreateOutlet(const appcontext::ContextInfo& ctx,
                                  const contract::CreateOutletRequest& req) const override;
  contract::Response DeleteOutlet(const appcontext::ContextInfo& ctx,
                                  const util::Uuid& outlet_id) const override;

 private:
  // Set once in the constructor and never rebound. The object it refers to must stay alive for as
  // long as the service is used.
  const processor::OutletProcessor& processor_;
};

}  // namespace korvel::service
