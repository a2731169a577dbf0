/*
 * Turns the variant routes of a product into service calls. A route builds a VariantCall, parses
 * the path ids, binds and checks the body if it takes one, calls the service and sends the result.
 * The first step that fails writes the reply itself, and the route must then return at once, or
 * the request would be answered twice. Nothing is kept between requests; what one request needs
 * lives in its VariantCall.
 */
#include "internal/handler/product_variant_handler.h"

#include <optional>
#include <string>
#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/contract/product_variant.h"
#include "internal/handler/operation_reply.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidProductID = "Invalid product ID";
constexpr const char* kInvalidVariantID = "Invalid product variant ID";

// The reply code of a failure: the component's when it names a refusal of these routes,
// else a failure inside the service.
std::string_view CodeOf(const Error& err) {
  // The view returned points at the constant, not into err, so it does not depend on how long the
  // error lives. A code outside these three becomes internal_error.
  for (const char* code : {constants::kCodeProductNotFound, constants::kCodeVariantNotFound,
                           constants::kCodeVariantNameTaken}) {
    if (err.code == code) return code;
  }
  return constants::kCodeInternalError;
}

// One operation: failures are logged under their code ("-> product_not_found"), successes
// under `success`.
class VariantCall : public OperationReply {
 public:
  VariantCall(http::Request& req, http::Response& res, std::string_view operation)
      : OperationReply(req, res, "ProductVariantHandler::" + std::string(operation)) {}

  // The code is passed twice: first as the code of the reply, last as the text of the log line.
  void Refuse(std::string_view code, const std::string& cause) const {
    LogAndRefuse(code, cause, code);
  }
  // The UUID of path parameter `param`, or nullopt once "malformed_request" is answered.
  std::optional<util::Uuid> PathUuid(std::string_view param, const char* cause) const {
    auto id = util::Uuid::Parse(Req().Param(param));
    if (id) return *id;
    Refuse(constants::kCodeMalformedRequest, cause);
    return std::nullopt;
  }
  // The bound body once `check` passes it; nullopt once the refusal is answered.
  template <class Body, class Check>
  std::optional<Body> Checked(Result<Body> body, const Check& check) const {
    // A body that did not bind is refused before the check runs, so the check can rely on a bound
    // body.
    if (!body) {
      Refuse(constants::kCodeMalformedRequest, body.error().message);
      return std::nullopt;
    }
    // The check gets the body itself, not a copy, so it may set fields before the rules run, and
    // what it set is part of what is returned. CreateProductVariant depends on this.
    if (auto valid = check(*body); !valid) {
      Refuse(constants::kCodeRuleRefused, valid.error().message);
      return std::nullopt;
    }
    // The body is this function's own parameter, so it can be moved out instead of copied.
    return std::move(*body);
  }
  // For errors of the service only; path and body errors call Refuse with their own code and skip
  // CodeOf.
  void Fail(const Error& err) const { Refuse(CodeOf(err), err.message); }
  void Answer(const contract::Response& reply, std::string_view success) const {
    LogSuccess(success);
    Send(reply);
  }
};

}  // namespace

void ProductVariantHandler::ListProductVariants(http::Request& req, http::Response& res) const {
  VariantCall call(req, res, "ListProductVariants");
  auto product = call.PathUuid("id", kInvalidProductID);
  if (!product) return;
  auto variants = service_.ListVariantsOfProduct(call.Info(), *product);
  if (!variants) return call.Fail(variants.error());
  call.Answer(contract::BuildSuccessResponse(*variants), "product variants listed");
}

void ProductVariantHandler::CreateProductVariant(http::Request& req, http::Response& res) const {
  VariantCall call(req, res, "CreateProductVariant");
  auto product = call.PathUuid("id", kInvalidProductID);
  if (!product) return;
  // The variant is the path's product's, whatever the body names.
  auto body = call.Checked(contract::BindCreateProductVariantRequest(req.body),
                           [&](contract::CreateProductVariantRequest& b) {
                             // Set before validation, so the validator and the service work with
                             // the same product id.
                             b.product_id = *product;
                             return validator_.ValidateCreateProductVariantRequest(&b);
                           });
  if (!body) return;
  // The body is moved into the call and must not be read afterwards.
  auto created = service_.CreateVariantOfProduct(call.Info(), *product, std::move(*body));
  if (!created) return call.Fail(created.error());
  call.Answer(contract::BuildSuccessResponse(*created), "product variant created");
}

void ProductVariantHandler::UpdateProductVariant(http::Request& req, http::Response& res) const {
  VariantCall call(req, res, "UpdateProductVariant");
  // The ids are parsed in path order: if both are malformed, only the product id is reported.
  auto product = call.PathUuid("id", kInvalidProductID);
  if (!product) return;
  auto id = call.PathUuid("variant_id", kInvalidVariantID);
  if (!id) return;
  auto body = call.Checked(contract::BindUpdateProductVariantRequest(req.body),
                           [&](const contract::UpdateProductVariantRequest& b) {
                             return validator_.ValidateUpdateProductVariantRequest(&b);
                           });
  if (!body) return;
  // The product id goes along with the variant id, which lets the service tie the variant to the
  // product in the path.
  auto updated = service_.UpdateVariantOfProduct(call.Info(), *product, *id, *body);
  if (!updated) return call.Fail(updated.error());
  call.Answer(contract::BuildSuccessResponse(*updated), "product variant updated");
}

void ProductVariantHandler::DeleteProductVariant(http::Request& req, http::Response& res) const {
  VariantCall call(req, res, "DeleteProductVariant");
  auto product = call.PathUuid("id", kInvalidProductID);
  if (!product) return;
  auto id = call.PathUuid("variant_id", kInvalidVariantID);
  if (!id) return;
  if (auto deleted = service_.DeleteVariantOfProduct(call.Info(), *product, *id); !deleted) {
    return call.Fail(deleted.error());
  }
  // There is no record to return after a delete, so the payload is a fixed message.
  call.Answer(contract::BuildSuccessResponse(
                  contract::Json{{"message", "Product variant deleted successfully"}}),
              "product variant deleted");
}

}  // namespace korvel::handler
