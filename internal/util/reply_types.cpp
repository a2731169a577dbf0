#include "internal/util/reply_types.h"

namespace korvel::contract {

Json PaginationResponse::ToJson() const {
  Json out = Json::object();
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

}  // namespace korvel::contract
