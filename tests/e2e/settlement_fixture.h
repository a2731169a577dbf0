/*
 * Seeds catalogue, stock, payment method and order rows with direct SQL, then sends payments and
 * refunds through the tenant's HTTP client and reads the outcome back from the tables. The helpers
 * are static and share no fields: the ids they return link one step to the next, and the rows
 * themselves live in the database. A test first makes products, then passes their ids in the lines
 * of an order, then pays that order with a seeded method. Refunds need the id of a payment made
 * earlier.
 */
#pragma once

// Orders, products, stock and payment methods written straight into the database, so that
// settlement can be driven through its routes on orders of a known shape.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/tenant_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {

struct LineSpec {
  std::string product_id;
  int64_t quantity = 1;
  double unit_price = 0;
  double unit_cost = 0;
};

// The ids NewOrder generated, kept so a test can address the rows later; item_ids follows the
// order of the lines passed in, so item_ids[1] is the second line.
struct OrderRows {
  std::string id;
  std::string order_number;
  std::string user_id;
  std::vector<std::string> item_ids;
};

class SettlementSuite : public TenantSuite {
 protected:
  static std::string Uuid() { return util::Uuid::NewV4().ToString(); }

  // Each call makes its own category with a random suffix, so products made for one tenant share
  // no category.
  static std::string NewProduct(const Tenant& t, const std::string& name, double cost = 1) {
    const util::Uuid organization = Id(t.organization_id);
    const auto category = Seed(Db(), CategoryRow(organization, "C " + Uuid().substr(0, 8)));
    return Seed(Db(), ProductRow(organization, category.id, name, 10, cost)).id.ToString();
  }

  // A plain insert, not an upsert: call it once per product and outlet, since Stock reads just the
  // first row it finds.
  static void SetStock(const Tenant& t, const std::string& product_id, int64_t quantity) {
    Db().Exec(
        "INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at) "
        "VALUES ('" +
        Uuid() + "', '" + t.outlet_id + "', '" + product_id + "', " + std::to_string(quantity) +
        ", 0, now())");
  }

  // The stock of the product in the tenant's outlet; -1 when it has no record.
  static int64_t Stock(const Tenant& t, const std::string& product_id) {
    auto rows = Db().Exec("SELECT quantity FROM inventory WHERE product_id = '" + product_id +
                          "' AND outlet_id = '" + t.outlet_id + "'");
    return rows.empty() ? -1 : rows[0][0].as<int64_t>();
  }

  static std::string NewPaymentMethod(const Tenant& t) {
    const std::string id = Uuid();
    Db().Exec(
        "INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', 'Cash " + id.substr(0, 8) +
        "', 'cash', true, now(), now())");
    return id;
  }

  // A pending order with the lines; subtotal and total are the lines' sum (no tax) unless
  // `total` is given.
  static OrderRows NewOrder(const Tenant& t, const std::vector<LineSpec>& lines,
                            double total = -1) {
    OrderRows o;
    o.id = Uuid();
    // The first 13 characters of the UUID are 8 hex digits, a dash and 4 more, enough to keep
    // order numbers apart between runs.
    o.order_number = "ORD-" + o.id.substr(0, 13);
    // A fresh id; no user row is inserted for it here.
    o.user_id = Uuid();
    double subtotal = 0;
    double cost = 0;
    for (const auto& l : lines) {
      subtotal += static_cast<double>(l.quantity) * l.unit_price;
      cost += static_cast<double>(l.quantity) * l.unit_cost;
    }
    // Any negative total means "not given", so 0 stays a real total. Lines of 2 x 4.5 and 1 x 3
    // give 12; passing 10 stores subtotal 12 with total 10, while tax and discount remain 0.
    if (total < 0) total = subtotal;
    Db().Exec(
        "INSERT INTO orders (id, organization_id, outlet_id, user_id, order_number, order_type, "
        "status, subtotal, tax_amount, discount_amount, total_amount, total_cost, payment_status, "
        "refund_amount, is_void, is_refund, metadata, created_at, updated_at) VALUES ('" +
        o.id + "', '" + t.organization_id + "', '" + t.outlet_id + "', '" + o.user_id + "', '" +
        o.order_number + "', 'dine_in', 'pending', " + Num(subtotal) + ", 0, 0, " + Num(total) +
        ", " + Num(cost) + ", 'pending', 0, false, false, '{}', now(), now())");
    // Items go in after the order row, whose id they carry. Their refund counters start at zero
    // and their flags at false, so the order begins wholly unrefunded.
    for (const auto& l : lines) {
      const std::string item = Uuid();
      Db().Exec(
          "INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, total_price, "
          "unit_cost, total_cost, refund_amount, refund_quantity, is_partially_refunded, "
          "is_fully_refunded, modifiers, metadata, status, created_at, updated_at) VALUES ('" +
          item + "', '" + o.id + "', '" + l.product_id + "', " + std::to_string(l.quantity) + ", " +
          Num(l.unit_price) + ", " + Num(static_cast<double>(l.quantity) * l.unit_price) + ", " +
          Num(l.unit_cost) + ", " + Num(static_cast<double>(l.quantity) * l.unit_cost) +
          ", 0, 0, false, false, '[]', '{}', 'pending', now(), now())");
      o.item_ids.push_back(item);
    }
    return o;
  }

  static HttpReply Pay(const Tenant& t, const std::string& order_id, const std::string& method,
                       double amount, const nlohmann::json& extra = nlohmann::json::object(),
                       const RequestHeaders& headers = {}) {
    // `extra` is copied first and the three named fields are set over it, so it can add fields but
    // not replace these. It must be a JSON object, as string keys throw on an array.
    nlohmann::json body = extra;
    body["order_id"] = order_id;
    body["payment_method_id"] = method;
    body["amount"] = amount;
    return t.client->Post("/api/v1/payments", body, headers);
  }

  static HttpReply RefundPayment(const Tenant& t, const std::string& payment_id, double amount,
                                 const std::string& reason = "damaged") {
    return t.client->Post("/api/v1/payments/" + payment_id + "/refund",
                          nlohmann::json{{"refund_amount", amount}, {"reason", reason}});
  }

  // The one row of a query, as JSON (row_to_json).
  static nlohmann::json Row(const std::string& table, const std::string& id) {
    auto rows =
        Db().Exec("SELECT row_to_json(t)::text FROM " + table + " t WHERE id = '" + id + "'");
    // A missing row gives JSON null instead of an exception.
    if (rows.empty()) return nullptr;
    return nlohmann::json::parse(rows[0][0].c_str());
  }

  // Counts ledger rows, not the units they moved.
  static int64_t Movements(const std::string& order_id, const std::string& type) {
    return Db().Count("SELECT count(*) FROM inventory_movements WHERE order_id = '" + order_id +
                      "' AND movement_type = '" + type + "'");
  }

  // The single error cause of a failed envelope.
  static std::string Cause(const HttpReply& r) {
    auto body = r.Json();
    // Without an error the raw body is returned in a marker, so a failed comparison prints what
    // the server really answered.
    if (!body.contains("errors") || body["errors"].empty()) return "<no error: " + r.body + ">";
    return body["errors"][0]["cause"].get<std::string>();
  }
  static std::string Code(const HttpReply& r) {
    auto body = r.Json();
    if (!body.contains("errors") || body["errors"].empty()) return "";
    return body["errors"][0]["code"].get<std::string>();
  }

 private:
  // Fixed notation with four decimals, so 4.5 becomes 4.5000 and no exponent reaches the SQL;
  // finer fractions are rounded.
  static std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
  }
};

}  // namespace korvel::testing
