/*
 * Answers customer calls with finished envelopes. Each method makes one processor call; results
 * that hold a single customer go through CustomerReply, while the list and the delete build their
 * own success reply. Every failure ends in Failure, so the error form is set in one place.
 */
#include "internal/service/customer_service_impl.h"

#include "internal/constants/http_errors.h"

namespace korvel::service {

namespace {
constexpr const char* kEntity = "customer_service";

// Copies only the message out of the error, so callers cannot tell kinds of failure apart by the
// code.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

// Shared by the operations that yield one customer. The error test comes first because the result
// holds no customer to convert after a failure.
contract::Response CustomerReply(const Result<models::CustomerResponse>& result) {
  if (!result) return Failure(result.error());
  return contract::BuildSuccessResponse(result->ToJson());
}
}  // namespace

contract::Response CustomerServiceImpl::CreateCustomer(const contract::CreateCustomerRequest& req,
                                                       const util::Uuid& organization_id) const {
  return CustomerReply(processor_.CreateCustomer(req, organization_id));
}

contract::Response CustomerServiceImpl::GetCustomer(const util::Uuid& id,
                                                    const util::Uuid& organization_id) const {
  // Both arguments are Uuids, so the compiler would not notice them swapped: the customer comes
  // first, then the organization.
  return CustomerReply(processor_.GetCustomer(id, organization_id));
}

contract::Response CustomerServiceImpl::ListCustomers(const contract::ListCustomersRequest& req,
                                                      const util::Uuid& organization_id) const {
  // The result is a page, not a single customer, so CustomerReply does not fit and the same two
  // steps are written out.
  auto page = processor_.ListCustomers(req, organization_id);
  if (!page) return Failure(page.error());
  return contract::BuildSuccessResponse(*page);
}

contract::Response CustomerServiceImpl::UpdateCustomer(
    const util::Uuid& id, const util::Uuid& organization_id,
    const contract::UpdateCustomerRequest& req) const {
  return CustomerReply(processor_.UpdateCustomer(id, organization_id, req));
}

contract::Response CustomerServiceImpl::DeleteCustomer(const util::Uuid& id,
                                                       const util::Uuid& organization_id) const {
  if (auto deleted = processor_.DeleteCustomer(id, organization_id); !deleted) {
    return Failure(deleted.error());
  }
  // Built explicitly as an object, so the data is {"message": ...} and not a bare string.
  contract::Json data = contract::Json::object();
  data["message"] = "Customer deleted successfully";
  return contract::BuildSuccessResponse(std::move(data));
}

contract::Response CustomerServiceImpl::SetDefaultCustomer(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  return CustomerReply(processor_.SetDefaultCustomer(id, organization_id));
}

contract::Response CustomerServiceImpl::GetDefaultCustomer(
    const util::Uuid& organization_id) const {
  return CustomerReply(processor_.GetDefaultCustomer(organization_id));
}

contract::Response CustomerServiceImpl::EnsureDefaultCustomer(
    const util::Uuid& organization_id) const {
  return CustomerReply(processor_.EnsureDefaultCustomer(organization_id));
}

}  // namespace korvel::service
