/*
 * Declares the concrete stock checks, a class without data members whose const methods read the
 * request through a pointer to const. Callers may pass null: the methods answer it with a refusal
 * instead of dereferencing it.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/validator/inventory_validator.h"

namespace korvel::validator {

class InventoryValidatorImpl final : public InventoryValidator {
 public:
  Status ValidateCreateInventoryRequest(const contract::CreateInventoryRequest* req) const override;
  Status ValidateUpdateInventoryRequest(const contract::UpdateInventoryRequest* req) const override;
  Status ValidateAdjustInventoryRequest(const contract::AdjustInventoryRequest* req) const override;
  Status ValidateListInventoryRequest(const contract::ListInventoryRequest* req) const override;
  Status ValidateListInventoryMovementsRequest(
      const contract::ListInventoryMovementsRequest* req) const override;
};

}  // namespace korvel::validator
