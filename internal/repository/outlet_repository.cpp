#include "internal/repository/outlet_repository.h"

#include <utility>

#include "internal/entities/order.h"

namespace korvel::repository {

namespace {

constexpr db::Statement kInsertOutlet{
    "outlets_insert",
    "INSERT INTO outlets (id, organization_id, name, address, timezone, currency, tax_rate, "
    "is_active, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
    "RETURNING id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at"};

constexpr db::Statement kSelectOutletByID{
    "outlets_select_by_id",
    "SELECT id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at FROM outlets WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectOutletsByOrganization{
    "outlets_select_by_organization",
    "SELECT id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at FROM outlets WHERE organization_id = $1 ORDER BY created_at, id"};

constexpr db::Statement kCountOutletsByOrganization{
    "outlets_count_by_organization", "SELECT count(*) FROM outlets WHERE organization_id = $1"};

constexpr db::Statement kSelectOutletsByOrganizationPage{
    "outlets_select_by_organization_page",
    "SELECT id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at FROM outlets WHERE organization_id = $1 ORDER BY created_at, id "
    "LIMIT $2 OFFSET $3"};

constexpr db::Statement kUpdateOutlet{
    "outlets_update",
    "UPDATE outlets SET organization_id = $2, name = $3, address = $4, timezone = $5, "
    "currency = $6, tax_rate = $7, is_active = $8, created_at = $9, updated_at = $10 "
    "WHERE id = $1 "
    "RETURNING id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at"};

constexpr db::Statement kDeleteOutlet{"outlets_delete", "DELETE FROM outlets WHERE id = $1"};

constexpr db::Statement kUpdateOutletActive{
    "outlets_update_active", "UPDATE outlets SET is_active = $2, updated_at = $3 WHERE id = $1"};

// NULL parameters leave their condition out.
constexpr db::Statement kCountOutletsFiltered{
    "outlets_count_filtered",
    "SELECT count(*) FROM outlets "
    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::text IS NULL OR name = $2::text) "
    "AND ($3::text IS NULL OR currency = $3::text) "
    "AND ($4::boolean IS NULL OR is_active = $4::boolean)"};

constexpr db::Statement kSelectOutletsFiltered{
    "outlets_select_filtered",
    "SELECT id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at FROM outlets "
    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::text IS NULL OR name = $2::text) "
    "AND ($3::text IS NULL OR currency = $3::text) "
    "AND ($4::boolean IS NULL OR is_active = $4::boolean) "
    "ORDER BY created_at, id LIMIT $5 OFFSET $6"};

constexpr db::Statement kSelectOrdersByOutlet{
    "outlets_select_orders",
    "SELECT id, organization_id, outlet_id, user_id, customer_id, order_number, table_number, "
    "order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost, "
    "payment_status, refund_amount, is_void, is_refund, void_reason, voided_at, voided_by, "
    "refund_reason, refunded_at, refunded_by, metadata, created_at, updated_at "
    "FROM orders WHERE outlet_id = $1 ORDER BY created_at, id"};

db::Params FilterParams(const OutletFilter& f) {
  db::Params p;
  p.Add(f.organization_id).Add(f.name).Add(f.currency);
  if (f.is_active) {
    p.Add(*f.is_active);
  } else {
    p.Add(nullptr);
  }
  return p;
}

Result<std::vector<entities::Outlet>> ReadOutlets(const pqxx::result& rows) {
  std::vector<entities::Outlet> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto outlet = entities::Outlet::FromRow(row);
    if (!outlet) return Fail(outlet.error());
    out.push_back(std::move(*outlet));
  }
  return out;
}

Result<entities::Outlet> ReadOne(Result<pqxx::row> row) {
  if (!row) return Fail(row.error());
  return entities::Outlet::FromRow(*row);
}

Result<int64_t> ReadCount(Result<pqxx::result> rows) {
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return int64_t{0};
  return db::GetInt((*rows)[0][0]);
}

}  // namespace

Result<entities::Outlet> OutletRepositoryImpl::Create(entities::Outlet outlet) const {
  return Create(db_, std::move(outlet));
}

Result<entities::Outlet> OutletRepositoryImpl::Create(db::Executor& ex,
                                                      entities::Outlet outlet) const {
  outlet.BeforeCreate();
  outlet.ApplyInsertDefaults();
  return ReadOne(ex.QueryOne(
      kInsertOutlet, db::Params::Of(outlet.id, outlet.organization_id, outlet.name, outlet.address,
                                    outlet.timezone, outlet.currency, outlet.tax_rate,
                                    outlet.is_active, outlet.created_at, outlet.updated_at)));
}

Result<entities::Outlet> OutletRepositoryImpl::GetByID(const util::Uuid& id) const {
  return GetByID(db_, id);
}

Result<entities::Outlet> OutletRepositoryImpl::GetByID(db::Executor& ex,
                                                       const util::Uuid& id) const {
  return ReadOne(ex.QueryOne(kSelectOutletByID, db::Params::Of(id)));
}

Result<entities::Outlet> OutletRepositoryImpl::GetWithOrders(const util::Uuid& id) const {
  auto outlet = GetByID(id);
  if (!outlet) return outlet;
  auto rows = db_.Exec(kSelectOrdersByOutlet, db::Params::Of(id));
  if (!rows) return Fail(rows.error());
  for (const auto& row : *rows) {
    auto order = entities::Order::FromRow(row);
    if (!order) return Fail(order.error());
    outlet->Orders.push_back(std::move(*order));
  }
  return outlet;
}

Result<std::vector<entities::Outlet>> OutletRepositoryImpl::GetByOrganizationID(
    const util::Uuid& organization_id) const {
  auto rows = db_.Exec(kSelectOutletsByOrganization, db::Params::Of(organization_id));
  if (!rows) return Fail(rows.error());
  return ReadOutlets(*rows);
}

Result<OutletPage> OutletRepositoryImpl::GetByOrganizationIDWithPagination(
    const util::Uuid& organization_id, int64_t limit, int64_t offset) const {
  auto total = ReadCount(db_.Exec(kCountOutletsByOrganization, db::Params::Of(organization_id)));
  if (!total) return Fail(total.error());
  auto rows =
      db_.Exec(kSelectOutletsByOrganizationPage, db::Params::Of(organization_id, limit, offset));
  if (!rows) return Fail(rows.error());
  auto outlets = ReadOutlets(*rows);
  if (!outlets) return Fail(outlets.error());
  return OutletPage{std::move(*outlets), *total};
}

Result<entities::Outlet> OutletRepositoryImpl::Update(entities::Outlet outlet) const {
  outlet.updated_at = util::Now();
  return ReadOne(db_.QueryOne(
      kUpdateOutlet, db::Params::Of(outlet.id, outlet.organization_id, outlet.name, outlet.address,
                                    outlet.timezone, outlet.currency, outlet.tax_rate,
                                    outlet.is_active, outlet.created_at, outlet.updated_at)));
}

Status OutletRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteOutlet, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Status OutletRepositoryImpl::UpdateActiveStatus(const util::Uuid& id, bool active) const {
  auto done = db_.Exec(kUpdateOutletActive, db::Params::Of(id, active, util::Now()));
  if (!done) return Fail(done.error());
  return {};
}

Result<OutletPage> OutletRepositoryImpl::List(const OutletFilter& filter, int64_t limit,
                                              int64_t offset) const {
  auto total = Count(filter);
  if (!total) return Fail(total.error());
  db::Params params = FilterParams(filter);
  params.Add(limit).Add(offset);
  auto rows = db_.Exec(kSelectOutletsFiltered, params);
  if (!rows) return Fail(rows.error());
  auto outlets = ReadOutlets(*rows);
  if (!outlets) return Fail(outlets.error());
  return OutletPage{std::move(*outlets), *total};
}

Result<int64_t> OutletRepositoryImpl::Count(const OutletFilter& filter) const {
  return ReadCount(db_.Exec(kCountOutletsFiltered, FilterParams(filter)));
}

}  // namespace korvel::repository
