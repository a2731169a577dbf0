/*
 * Defines the abstract outlet service and the factory that builds it. Callers hold the interface,
 * pass a request context with each call and get a contract::Response back, so they depend on
 * neither the concrete class nor the processor's result types.
 */
#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/outlet.h"
#include "internal/http/envelope.h"
#include "internal/processor/outlet_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Outlets of the caller's organization. Every operation returns a finished envelope; a
// processor failure becomes one entry {code "900", entity "outlet_service"}.
class OutletService {
 public:
  // Virtual because the factory hands out a pointer to this base, and deleting the concrete
  // service through it needs a virtual destructor.
  virtual ~OutletService() = default;
  virtual contract::Response ListOutlets(const appcontext::ContextInfo& ctx,
                                         const contract::ListOutletsRequest& req) const = 0;
  virtual contract::Response GetOutletByID(const appcontext::ContextInfo& ctx,
                                           const util::Uuid& organization_id,
                                           const util::Uuid& outlet_id) const = 0;
  virtual contract::Response UpdateOutlet(const appcontext::ContextInfo& ctx,
                                          const util::Uuid& outlet_id,
                                          const contract::UpdateOutletRequest& req) const = 0;
  virtual contract::Response CreateOutlet(const appcontext::ContextInfo& ctx,
                                          const contract::CreateOutletRequest& req) const = 0;
  virtual contract::Response DeleteOutlet(const appcontext::ContextInfo& ctx,
                                          const util::Uuid& outlet_id) const = 0;
};

// Ownership of the service passes to the caller; the processor is only borrowed and must outlive
// it.
std::unique_ptr<OutletService> NewOutletService(const processor::OutletProcessor& processor);

}  // namespace korvel::service
