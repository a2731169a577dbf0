#include "internal/repository/relation_loader.h"

#include <algorithm>
#include <utility>

namespace korvel::repository::relations {

namespace {

constexpr db::Statement kProductsByIDs{
    "relations_products_by_ids",
    "SELECT id, organization_id, category_id, sku, name, description, price, cost, "
    "business_type, image_url, printer_type, metadata, is_active, created_at, updated_at "
    "FROM products WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kCategoriesByIDs{
    "relations_categories_by_ids",
    "SELECT id, organization_id, name, description, business_type, metadata, created_at, "
    "updated_at FROM categories WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kOutletsByIDs{
    "relations_outlets_by_ids",
    "SELECT id, organization_id, name, address, timezone, currency, tax_rate, is_active, "
    "created_at, updated_at FROM outlets WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kOrganizationsByIDs{
    "relations_organizations_by_ids",
    "SELECT id, name, email, phone_number, plan_type, created_at, updated_at "
    "FROM organizations WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kOrdersByIDs{
    "relations_orders_by_ids",
    "SELECT id, organization_id, outlet_id, user_id, customer_id, order_number, table_number, "
    "order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost, "
    "payment_status, refund_amount, is_void, is_refund, void_reason, voided_at, voided_by, "
    "refund_reason, refunded_at, refunded_by, metadata, created_at, updated_at "
    "FROM orders WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kPaymentsByIDs{
    "relations_payments_by_ids",
    "SELECT id, order_id, payment_method_id, amount, status, transaction_id, split_number, "
    "split_total, split_description, refund_amount, refund_reason, refunded_at, refunded_by, "
    "metadata, created_at, updated_at FROM payments WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kUsersByIDs{
    "relations_users_by_ids",
    "SELECT id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at FROM users WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kProductVariantsByIDs{
    "relations_product_variants_by_ids",
    "SELECT id, product_id, name, price_modifier, cost, metadata, created_at, updated_at "
    "FROM product_variants WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kPaymentMethodsByIDs{
    "relations_payment_methods_by_ids",
    "SELECT id, organization_id, name, type, processor, configuration, is_active, created_at, "
    "updated_at FROM payment_methods WHERE id = ANY($1::uuid[])"};

constexpr db::Statement kPaymentsOfOrders{
    "relations_payments_of_orders",
    "SELECT id, order_id, payment_method_id, amount, status, transaction_id, split_number, "
    "split_total, split_description, refund_amount, refund_reason, refunded_at, refunded_by, "
    "metadata, created_at, updated_at FROM payments WHERE order_id = ANY($1::uuid[])"};

constexpr db::Statement kAllocationsOfPayments{
    "relations_payment_order_items_of_payments",
    "SELECT id, payment_id, order_item_id, amount, created_at, updated_at "
    "FROM payment_order_items WHERE payment_id = ANY($1::uuid[])"};

// The distinct non-nil ids, sorted.
std::vector<util::Uuid> Distinct(const std::vector<util::Uuid>& ids) {
  std::vector<util::Uuid> wanted;
  wanted.reserve(ids.size());
  for (const auto& id : ids) {
    if (!id.IsNil()) wanted.push_back(id);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return wanted;
}

template <class Record>
Result<std::vector<Record>> LoadList(db::Executor& ex, const db::Statement& stmt,
                                     const std::vector<util::Uuid>& ids) {
  std::vector<util::Uuid> wanted = Distinct(ids);
  std::vector<Record> out;
  if (wanted.empty()) return out;
  auto rows = ex.Exec(stmt, db::Params::Of(wanted));
  if (!rows) return Fail(rows.error());
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto record = Record::FromRow(row);
    if (!record) return Fail(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

template <class Record>
Result<ByID<Record>> Load(db::Executor& ex, const db::Statement& stmt,
                          const std::vector<util::Uuid>& ids) {
  std::vector<util::Uuid> wanted;
  wanted.reserve(ids.size());
  for (const auto& id : ids) {
    if (!id.IsNil()) wanted.push_back(id);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  ByID<Record> out;
  if (wanted.empty()) return out;
  auto rows = ex.Exec(stmt, db::Params::Of(wanted));
  if (!rows) return Fail(rows.error());
  for (const auto& row : *rows) {
    auto record = Record::FromRow(row);
    if (!record) return Fail(record.error());
    auto id = record->id;
    out.emplace(id, std::make_shared<Record>(std::move(*record)));
  }
  return out;
}

}  // namespace

Result<ByID<entities::Product>> Products(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Product>(ex, kProductsByIDs, ids);
}

Result<ByID<entities::Category>> Categories(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Category>(ex, kCategoriesByIDs, ids);
}

Result<ByID<entities::Outlet>> Outlets(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Outlet>(ex, kOutletsByIDs, ids);
}

Result<ByID<entities::Organization>> Organizations(db::Executor& ex,
                                                   const std::vector<util::Uuid>& ids) {
  return Load<entities::Organization>(ex, kOrganizationsByIDs, ids);
}

Result<ByID<entities::Order>> Orders(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Order>(ex, kOrdersByIDs, ids);
}

Result<ByID<entities::Payment>> Payments(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Payment>(ex, kPaymentsByIDs, ids);
}

Result<ByID<entities::User>> Users(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::User>(ex, kUsersByIDs, ids);
}

Result<ByID<entities::ProductVariant>> ProductVariants(db::Executor& ex,
                                                       const std::vector<util::Uuid>& ids) {
  return Load<entities::ProductVariant>(ex, kProductVariantsByIDs, ids);
}

Result<ByID<entities::PaymentMethod>> PaymentMethods(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids) {
  return Load<entities::PaymentMethod>(ex, kPaymentMethodsByIDs, ids);
}

Result<std::vector<entities::Payment>> PaymentsOfOrders(db::Executor& ex,
                                                        const std::vector<util::Uuid>& order_ids) {
  return LoadList<entities::Payment>(ex, kPaymentsOfOrders, order_ids);
}

Result<std::vector<entities::PaymentOrderItem>> AllocationsOfPayments(
    db::Executor& ex, const std::vector<util::Uuid>& payment_ids) {
  return LoadList<entities::PaymentOrderItem>(ex, kAllocationsOfPayments, payment_ids);
}

Result<ByID<entities::Product>> ProductsWithCategory(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids) {
  auto products = Products(ex, ids);
  if (!products) return products;
  std::vector<util::Uuid> category_ids;
  category_ids.reserve(products->size());
  for (const auto& [id, product] : *products) category_ids.push_back(product->category_id);
  auto categories = Categories(ex, category_ids);
  if (!categories) return Fail(categories.error());
  for (auto& [id, product] : *products) {
    product->Category = Find(*categories, product->category_id);
  }
  return products;
}

}  // namespace korvel::repository::relations
