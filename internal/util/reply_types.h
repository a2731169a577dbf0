#pragma once

// The JSON tree every API record is written into and the page block of a list reply. API
// records and the reply envelope both use them, so they sit below both: a record that is only
// data (and the models, repositories and processors that take it) never sees the transport.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <tuple>

#include "internal/util/fields.h"

namespace korvel::contract {

using Json = nlohmann::ordered_json;

struct PaginationResponse {
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;
  static constexpr auto Fields() {
    using R = PaginationResponse;
    return std::tuple{fields::Key("total_count", &R::total_count), fields::Key("page", &R::page),
                      fields::Key("limit", &R::limit), fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const;
};

}  // namespace korvel::contract
