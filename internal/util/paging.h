#pragma once

// The paging arithmetic shared by every list.

#include <cstdint>

namespace korvel::binding {

// Page and page size of a list, after normalisation.
struct Paging {
  int64_t page = 1;
  int64_t limit = 10;
  // (page - 1) * limit, saturating at the int64 maximum for absurd page numbers.
  int64_t Offset() const;
};

// Brings page and limit into the accepted range: page below 1 becomes 1, limit below 1 becomes
// 10, limit above 100 becomes 100. Domains that refuse such values check them before this.
Paging NormalizePaging(int64_t page, int64_t limit);
// count / limit rounded up; 0 when limit <= 0 or count <= 0.
int64_t TotalPages(int64_t count, int64_t limit);

}  // namespace korvel::binding
