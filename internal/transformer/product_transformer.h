#pragma once

#include <vector>

#include "internal/contract/product.h"
#include "internal/models/product.h"
#include "internal/util/uuid.h"

namespace korvel::transformer {

// Organization from the caller; cost 0 and business type "restaurant" when absent; metadata {}
// when absent; everything else as sent.
models::CreateProductRequest CreateProductRequestToModel(const util::Uuid& organization_id,
                                                         const contract::CreateProductRequest& req);
// Each field from the body key of the same name; metadata {} when absent. The body's business
// type is not carried over.
models::UpdateProductRequest UpdateProductRequestToModel(const contract::UpdateProductRequest& req);
contract::ProductResponse ProductModelResponseToResponse(const models::ProductResponse& res);
std::vector<contract::ProductResponse> ProductsToResponses(
    const std::vector<models::ProductResponse>& res);

}  // namespace korvel::transformer
