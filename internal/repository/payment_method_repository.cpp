#include "internal/repository/payment_method_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// A method created without a configuration stores the JSON document null, not the column
// default; it reads back as no configuration.
constexpr db::Statement kInsertPaymentMethod{
    "payment_methods_insert",
    "INSERT INTO payment_methods (id, organization_id, name, type, processor, configuration, "
    "is_active, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6::jsonb, $7, $8, $9) "
    "RETURNING id, organization_id, name, type, processor, configuration, is_active, "
    "created_at, updated_at"};

constexpr db::Statement kSelectPaymentMethodByID{
    "payment_methods_select_by_id",
    "SELECT id, organization_id, name, type, processor, configuration, is_active, created_at, "
    "updated_at FROM payment_methods WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectPaymentMethodsByOrganization{
    "payment_methods_select_by_organization",
    "SELECT id, organization_id, name, type, processor, configuration, is_active, created_at, "
    "updated_at FROM payment_methods WHERE organization_id = $1 ORDER BY created_at, id"};

constexpr db::Statement kSelectActivePaymentMethodsByOrganization{
    "payment_methods_select_active_by_organization",
    "SELECT id, organization_id, name, type, processor, configuration, is_active, created_at, "
    "updated_at FROM payment_methods WHERE organization_id = $1 AND is_active = $2 "
    "ORDER BY created_at, id"};

// A given configuration is written as it is; the absent one is stored as the JSON null.
constexpr db::Statement kUpdatePaymentMethod{
    "payment_methods_update",
    "UPDATE payment_methods SET organization_id = $2, name = $3, type = $4, processor = $5, "
    "configuration = $6::jsonb, is_active = $7, created_at = $8, updated_at = $9 WHERE id = $1"};

constexpr db::Statement kDeletePaymentMethod{"payment_methods_delete",
                                             "DELETE FROM payment_methods WHERE id = $1"};

// The optional filters are written as "parameter is null or condition" so that one fixed
// statement serves every combination.
constexpr db::Statement kCountPaymentMethods{
    "payment_methods_count",
    "SELECT count(*) FROM payment_methods WHERE organization_id = $1 "
    "AND ($2::text IS NULL OR type = $2::text) "
    "AND ($3::boolean IS NULL OR is_active = $3::boolean) "
    "AND ($4::text IS NULL OR (name ILIKE $4::text OR processor ILIKE $4::text))"};

constexpr db::Statement kListPaymentMethods{
    "payment_methods_list",
    "SELECT id, organization_id, name, type, processor, configuration, is_active, created_at, "
    "updated_at FROM payment_methods WHERE organization_id = $1 "
    "AND ($2::text IS NULL OR type = $2::text) "
    "AND ($3::boolean IS NULL OR is_active = $3::boolean) "
    "AND ($4::text IS NULL OR (name ILIKE $4::text OR processor ILIKE $4::text)) "
    "ORDER BY created_at, id LIMIT $5 OFFSET $6"};

constexpr db::Statement kCountPaymentMethodsByName{
    "payment_methods_count_by_name",
    "SELECT count(*) FROM payment_methods WHERE organization_id = $1 AND name = $2"};

constexpr db::Statement kCountPaymentMethodsByNameExcluding{
    "payment_methods_count_by_name_excluding",
    "SELECT count(*) FROM payment_methods WHERE organization_id = $1 AND name = $2 "
    "AND id != $3"};

Result<std::vector<entities::PaymentMethod>> ReadAll(const pqxx::result& rows) {
  std::vector<entities::PaymentMethod> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto method = entities::PaymentMethod::FromRow(row);
    if (!method) return Fail(method.error());
    out.push_back(std::move(*method));
  }
  return out;
}

db::Params FilterParams(const PaymentMethodFilters& f) {
  db::Params p;
  p.Add(f.organization_id);
  p.Add(f.type);
  if (f.is_active) {
    p.Add(*f.is_active);
  } else {
    p.Add(nullptr);
  }
  if (f.search && !f.search->empty()) {
    p.Add(util::LikePattern(*f.search));
  } else {
    p.Add(nullptr);
  }
  return p;
}

}  // namespace

Status PaymentMethodRepositoryImpl::Create(entities::PaymentMethod& method) const {
  method.BeforeCreate();
  method.ApplyInsertDefaults();
  auto row =
      db_.QueryOne(kInsertPaymentMethod,
                   db::Params::Of(method.id, method.organization_id, method.name, method.type,
                                  method.processor, method.configuration.ToJson(), method.is_active,
                                  method.created_at, method.updated_at));
  if (!row) return Fail(row.error());
  auto stored = entities::PaymentMethod::FromRow(*row);
  if (!stored) return Fail(stored.error());
  method = std::move(*stored);
  return {};
}

Result<entities::PaymentMethod> PaymentMethodRepositoryImpl::GetByID(const util::Uuid& id) const {
  auto row = db_.QueryOne(kSelectPaymentMethodByID, db::Params::Of(id));
  if (!row) return Fail(row.error());
  return entities::PaymentMethod::FromRow(*row);
}

Result<std::vector<entities::PaymentMethod>> PaymentMethodRepositoryImpl::GetByOrganizationID(
    const util::Uuid& organization_id) const {
  auto rows = db_.Exec(kSelectPaymentMethodsByOrganization, db::Params::Of(organization_id));
  if (!rows) return Fail(rows.error());
  return ReadAll(*rows);
}

Result<std::vector<entities::PaymentMethod>> PaymentMethodRepositoryImpl::GetActiveByOrganizationID(
    const util::Uuid& organization_id) const {
  auto rows =
      db_.Exec(kSelectActivePaymentMethodsByOrganization, db::Params::Of(organization_id, true));
  if (!rows) return Fail(rows.error());
  return ReadAll(*rows);
}

Status PaymentMethodRepositoryImpl::Update(entities::PaymentMethod& method) const {
  method.updated_at = util::Now();
  auto done = db_.Exec(kUpdatePaymentMethod,
                       db::Params::Of(method.id, method.organization_id, method.name, method.type,
                                      method.processor, method.configuration.ToJson(),
                                      method.is_active, method.created_at, method.updated_at));
  if (!done) return Fail(done.error());
  return {};
}

Status PaymentMethodRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeletePaymentMethod, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Result<std::vector<entities::PaymentMethod>> PaymentMethodRepositoryImpl::List(
    const PaymentMethodFilters& filters, int64_t limit, int64_t offset, int64_t& total) const {
  auto count = Count(filters);
  if (!count) return Fail(count.error());
  total = *count;
  db::Params params = FilterParams(filters);
  params.Add(limit);
  params.Add(offset);
  auto rows = db_.Exec(kListPaymentMethods, params);
  if (!rows) return Fail(rows.error());
  return ReadAll(*rows);
}

Result<int64_t> PaymentMethodRepositoryImpl::Count(const PaymentMethodFilters& filters) const {
  return db::ReadScalar<int64_t>(db_.QueryOne(kCountPaymentMethods, FilterParams(filters)));
}

Result<bool> PaymentMethodRepositoryImpl::ExistsByName(
    const util::Uuid& organization_id, const std::string& name,
    const std::optional<util::Uuid>& excluded_id) const {
  auto row = excluded_id
                 ? db_.QueryOne(kCountPaymentMethodsByNameExcluding,
                                db::Params::Of(organization_id, name, *excluded_id))
                 : db_.QueryOne(kCountPaymentMethodsByName, db::Params::Of(organization_id, name));
  if (!row) return Fail(row.error());
  return db::GetInt((*row)[0]) > 0;
}

}  // namespace korvel::repository
