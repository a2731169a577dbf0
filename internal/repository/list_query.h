#pragma once

#include "internal/db/postgres.h"

namespace korvel::repository {

// The two statements of one list read, its count and its page, with the parameters they share;
// the page takes its limit and offset after them.
//
// Lists whose filters are all optional keep two pairs of statements: one written out for the
// read screens send most of the time (no filter but the organization, or the one that is nearly
// always given), and one that carries every filter as `($n IS NULL OR ...)`. Prepared, the
// filtered pair soon runs a generic plan that tests every absent filter on every row and cannot
// use an index for its order, so it counts through the table and sorts all of the
// organization's rows for each page; the written-out pair walks its index for the page and can
// count from an index.
struct ListQuery {
  db::Statement count;
  db::Statement page;
  db::Params params;
};

}  // namespace korvel::repository
