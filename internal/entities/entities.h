#pragma once

// All persistent records, with the complete types behind every relation pointer.

#include "internal/entities/category.h"
#include "internal/entities/customer.h"
#include "internal/entities/file.h"
#include "internal/entities/inventory.h"
#include "internal/entities/inventory_movement.h"
#include "internal/entities/journal_record.h"
#include "internal/entities/json_types.h"
#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/entities/order_sequence.h"
#include "internal/entities/order_sync.h"
#include "internal/entities/organization.h"
#include "internal/entities/organization_setting.h"
#include "internal/entities/outlet.h"
#include "internal/entities/outlet_setting.h"
#include "internal/entities/payment.h"
#include "internal/entities/payment_method.h"
#include "internal/entities/payment_order_item.h"
#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"
#include "internal/entities/register.h"
#include "internal/entities/register_session.h"
#include "internal/entities/user.h"

namespace korvel::entities {

// Readies a record for its INSERT: the creation hook (every record but File), then the zero
// values of columns with a literal default take that default. Absent jsonb values are left to
// the column default by the SQL itself (see json_types.h).
template <class Record>
void PrepareForInsert(Record& record) {
  if constexpr (requires { record.BeforeCreate(); }) record.BeforeCreate();
  record.ApplyInsertDefaults();
}

}  // namespace korvel::entities
