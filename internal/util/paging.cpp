#include "internal/util/paging.h"

#include <limits>

namespace korvel::binding {

int64_t Paging::Offset() const {
  int64_t offset = 0;
  if (page <= 1 || limit <= 0) return 0;
  if (__builtin_mul_overflow(page - 1, limit, &offset)) {
    return std::numeric_limits<int64_t>::max();
  }
  return offset;
}

Paging NormalizePaging(int64_t page, int64_t limit) {
  // The list defaults: page 1, 10 rows, never more than 100 rows in one page.
  if (page < 1) page = 1;
  if (limit < 1) limit = 10;
  if (limit > 100) limit = 100;
  return Paging{page, limit};
}

int64_t TotalPages(int64_t count, int64_t limit) {
  if (limit <= 0 || count <= 0) return 0;
  return count / limit + (count % limit != 0 ? 1 : 0);
}

}  // namespace korvel::binding
