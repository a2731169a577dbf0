/*
 * Turns a reply's page block into JSON through fields::ToJson.
 */
#include "internal/util/reply_types.h"

namespace korvel::contract {

Json PaginationResponse::ToJson() const { return fields::ToJson(*this); }

}  // namespace korvel::contract
