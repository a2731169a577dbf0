/*
 * Declares the customer interface and its factory. The organization is an explicit argument of
 * every operation, not read from a request context, so the caller must supply the right one.
 */
#pragma once

#include <memory>

#include "internal/contract/customer.h"
#include "internal/http/envelope.h"
#include "internal/processor/customer_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Customer operations answering finished envelopes; failures carry code "900", entity
// "customer_service" and the processor's message unchanged.
class CustomerService {
 public:
  // Needed because the factory hands out the implementation as a pointer to this base.
  virtual ~CustomerService() = default;
  virtual contract::Response CreateCustomer(const contract::CreateCustomerRequest& req,
                                            const util::Uuid& organization_id) const = 0;
  // Here and below, the customer ID precedes the organization ID; as both are util::Uuid, keep the
  // order when adding calls.
  virtual contract::Response GetCustomer(const util::Uuid& id,
                                         const util::Uuid& organization_id) const = 0;
  virtual contract::Response ListCustomers(const contract::ListCustomersRequest& req,
                                           const util::Uuid& organization_id) const = 0;
  virtual contract::Response UpdateCustomer(const util::Uuid& id, const util::Uuid& organization_id,
                                            const contract::UpdateCustomerRequest& req) const = 0;
  virtual contract::Response DeleteCustomer(const util::Uuid& id,
                                            const util::Uuid& organization_id) const = 0;
  // Replies with a customer, as GetCustomer does, not with a plain message like DeleteCustomer.
  virtual contract::Response SetDefaultCustomer(const util::Uuid& id,
                                                const util::Uuid& organization_id) const = 0;
  virtual contract::Response GetDefaultCustomer(const util::Uuid& organization_id) const = 0;
  // For callers inside the system; no route reaches it.
  virtual contract::Response EnsureDefaultCustomer(const util::Uuid& organization_id) const = 0;
};

// Ownership of the service passes to the caller; the processor is only referenced and must live
// longer.
std::unique_ptr<CustomerService> NewCustomerService(const processor::CustomerProcessor& processor);

}  // namespace korvel::service
