/*
 * Ties the customer interface to a processor. The class adds no state beyond one reference, and
 * its const methods hand each call on, so it keeps nothing from one call to the next.
 */
#pragma once

#include "internal/processor/customer_processor.h"
#include "internal/service/customer_service.h"

namespace korvel::service {

class CustomerServiceImpl final : public CustomerService {
 public:
  // Taking a reference leaves no null case to check, but the argument must be a lasting object and
  // not a temporary.
  explicit CustomerServiceImpl(const processor::CustomerProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateCustomer(const contract::CreateCustomerRequest& req,
                                    const util::Uuid& organization_id) const override;
  contract::Response GetCustomer(const util::Uuid& id,
                                 const util::Uuid& organization_id) const override;
  contract::Response ListCustomers(const contract::ListCustomersRequest& req,
                                   const util::Uuid& organization_id) const override;
  contract::Response UpdateCustomer(const util::Uuid& id, const util::Uuid& organization_id,
                                    const contract::UpdateCustomerRequest& req) const override;
  contract::Response DeleteCustomer(const util::Uuid& id,
                                    const util::Uuid& organization_id) const override;
  contract::Response SetDefaultCustomer(const util::Uuid& id,
                                        const util::Uuid& organization_id) const override;
  contract::Response GetDefaultCustomer(const util::Uuid& organization_id) const override;
  // Replies in the same form as GetDefaultCustomer, through a separate processor call.
  contract::Response EnsureDefaultCustomer(const util::Uuid& organization_id) const override;

 private:
  // Borrowed, not owned: destroy the service before the processor.
  const processor::CustomerProcessor& processor_;
};

}  // namespace korvel::service
