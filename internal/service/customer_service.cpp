/*
 * Runs customer operations through the processor and turns each outcome into a response envelope.
 * Methods that yield a single customer share CustomerReply, which picks the error or the success
 * form; listing and deleting have other data to return and build their replies themselves. The
 * service keeps nothing between calls but a reference to the processor, and the organization
 * arrives as an argument each time.
 */
#include "internal/service/customer_service.h"

#include "internal/constants/http_errors.h"

namespace korvel::service {

namespace {
constexpr const char* kEntity = "customer_service";

// Takes just the message from the error, so its kind does not reach the envelope.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

// Tests the result before reading it, so callers can pass a processor call straight in without a
// check of their own. The customer is turned into JSON here, on the success path only.
contract::Response CustomerReply(const Result<models::CustomerResponse>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(result->ToJson());
}
}  // namespace

class CustomerServiceImpl final : public CustomerService {
 public:
  explicit CustomerServiceImpl(const processor::CustomerProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateCustomer(const contract::CreateCustomerRequest& req,
                                    const util::Uuid& organization_id) const override {
    return CustomerReply(processor_.CreateCustomer(req, organization_id));
  }

  contract::Response GetCustomer(const util::Uuid& id,
                                 const util::Uuid& organization_id) const override {
    // The customer ID comes before the organization ID, the reverse of the category and file
    // processors. Both have the same type, so the compiler will not notice a swap.
    return CustomerReply(processor_.GetCustomer(id, organization_id));
  }

  contract::Response ListCustomers(const contract::ListCustomersRequest& req,
                                   const util::Uuid& organization_id) const override {
    auto page = processor_.ListCustomers(req, organization_id);
    if (!page) return Failure(page.error());
    // The page goes to the envelope as the processor returned it, without the ToJson step used for
    // a single customer.
    return contract::BuildSuccessResponse(*page);
  }

  contract::Response UpdateCustomer(const util::Uuid& id, const util::Uuid& organization_id,
                                    const contract::UpdateCustomerRequest& req) const override {
    return CustomerReply(processor_.UpdateCustomer(id, organization_id, req));
  }

  contract::Response DeleteCustomer(const util::Uuid& id,
                                    const util::Uuid& organization_id) const override {
    if (auto deleted = processor_.DeleteCustomer(id, organization_id); !deleted) {
      return Failure(deleted.error());
    }
    // Made an object explicitly before the key is set; the reply to a delete holds this message
    // and no customer.
    contract::Json data = contract::Json::object();
    data["message"] = "Customer deleted successfully";
    return contract::BuildSuccessResponse(std::move(data));
  }

  contract::Response SetDefaultCustomer(const util::Uuid& id,
                                        const util::Uuid& organization_id) const override {
    return CustomerReply(processor_.SetDefaultCustomer(id, organization_id));
  }

  contract::Response GetDefaultCustomer(const util::Uuid& organization_id) const override {
    // No customer ID is involved: the organization alone decides which one is returned.
    return CustomerReply(processor_.GetDefaultCustomer(organization_id));
  }

  contract::Response EnsureDefaultCustomer(const util::Uuid& organization_id) const override {
    return CustomerReply(processor_.EnsureDefaultCustomer(organization_id));
  }

 private:
  // Not owned, so the processor has to outlive this object.
  const processor::CustomerProcessor& processor_;
};

std::unique_ptr<CustomerService> NewCustomerService(const processor::CustomerProcessor& processor) {
  return std::make_unique<CustomerServiceImpl>(processor);
}

}  // namespace korvel::service
