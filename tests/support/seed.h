#pragma once

// Rows a test writes straight to the database through the record's own INSERT, the one its
// repository runs (derived from the field table, internal/db/records.h): the test sets what
// matters to it, and the creation hook and the insert rule fill in the rest, as for a row the
// service writes.

#include <stdexcept>
#include <string>
#include <utility>

#include "internal/db/postgres.h"
#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/util/uuid.h"
#include "tests/support/test_database.h"

namespace korvel::testing {

// Inserts the record and answers it as stored, or the database's refusal.
template <fields::HasFields R>
Result<R> Insert(db::Executor& ex, R record) {
  entities::PrepareForInsert(record);
  static const db::ComposedStatement insert{std::string("test_seed_") + R::TableName(),
                                            db::InsertSql<R>()};
  return db::ReadOne<R>(ex.QueryOne(insert, db::InsertParams(record)));
}

// The same where a refusal is a broken set-up: it throws, failing the test.
template <fields::HasFields R>
R Seed(db::Executor& ex, R record) {
  auto stored = Insert(ex, std::move(record));
  if (!stored) {
    throw std::runtime_error(std::string("seeding ") + R::TableName() + ": " +
                             stored.error().message);
  }
  return std::move(*stored);
}

template <fields::HasFields R>
R Seed(TestDatabase& database, R record) {
  return Seed(database.Db(), std::move(record));
}

// The catalog rows most tests start from: a category of the organization, and an active
// product in it.
inline entities::Category CategoryRow(const util::Uuid& organization_id, std::string name) {
  entities::Category category;
  category.organization_id = organization_id;
  category.name = std::move(name);
  return category;
}

inline entities::Product ProductRow(const util::Uuid& organization_id,
                                    const util::Uuid& category_id, std::string name, double price,
                                    double cost = 0) {
  entities::Product product;
  product.organization_id = organization_id;
  product.category_id = category_id;
  product.name = std::move(name);
  product.price = price;
  product.cost = cost;
  product.is_active = true;
  return product;
}

// An id the tests hold as text.
inline util::Uuid Id(const std::string& text) { return util::Uuid::ParseOrNil(text); }

}  // namespace korvel::testing
