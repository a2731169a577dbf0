#pragma once

// Sales a till rang while offline, handed in through POST /api/v1/sync/orders, on top of the
// register fixture's products, payment methods and sessions.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "internal/util/time.h"
#include "tests/e2e/register_fixture.h"

namespace korvel::testing {

class SyncSuite : public RegisterSuite {
 protected:
  using json = nlohmann::json;
  using Clock = std::chrono::system_clock;

  struct Line {
    Line(std::string product_id, int64_t units, double price, std::string variant_id = "")
        : product(std::move(product_id)),
          quantity(units),
          unit_price(price),
          variant(std::move(variant_id)) {}
    std::string product;
    int64_t quantity;
    double unit_price;
    std::string variant;  // "" for none
  };

  // RFC 3339 in UTC with milliseconds, as a till writes its clock.
  static std::string TimeText(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms.count() % 1000));
    return text;
  }
  static std::string Ago(std::chrono::seconds back) { return TimeText(Clock::now() - back); }

  // A sale of `lines` at `outlet` paid in full with `method` (no payment when empty): a fresh
  // order id and payment id, the receipt number the till printed, the tax as given.
  static json Sale(const std::string& outlet, const std::vector<Line>& lines,
                   const std::string& method, const std::string& occurred_at, double tax = 0) {
    json items = json::array();
    double total = tax;
    for (const auto& l : lines) {
      json item = {
          {"product_id", l.product}, {"quantity", l.quantity}, {"unit_price", l.unit_price}};
      if (!l.variant.empty()) item["variant_id"] = l.variant;
      items.push_back(item);
      total += static_cast<double>(l.quantity) * l.unit_price;
    }
    const std::string id = Uuid();
    json sale = {{"id", id},
                 {"outlet_id", outlet},
                 {"occurred_at", occurred_at},
                 {"offline_receipt_number", "R-" + id.substr(0, 8)},
                 {"order_type", "takeout"},
                 {"tax_amount", tax},
                 {"items", items},
                 {"payments", json::array()}};
    if (!method.empty()) {
      sale["payments"].push_back({{"id", Uuid()},
                                  {"payment_method_id", method},
                                  {"amount", std::round(total * 100) / 100}});
    }
    return sale;
  }

  static HttpReply Sync(const TestClient& client, const json& sales) {
    return client.Post("/api/v1/sync/orders", json{{"orders", sales}});
  }
  // The results of a 200 reply; the test fails on any other.
  static json Results(const HttpReply& r) {
    EXPECT_EQ(r.status, 200) << r.body.substr(0, 600);
    if (r.status != 200) return json::array();
    return r.Json()["data"]["results"];
  }
  // The results by order id.
  static std::map<std::string, json> ById(const json& results) {
    std::map<std::string, json> out;
    for (const auto& r : results) out[r["id"].get<std::string>()] = r;
    return out;
  }

  // The order numbers of the outlet run 1, 2, 3 ... in each month, without a gap or repeat.
  static void ExpectNumbersGapFree(const std::string& outlet) {
    std::map<std::string, std::vector<int64_t>> by_month;
    for (const auto& row :
         Db().Exec("SELECT order_number FROM orders WHERE outlet_id = '" + outlet + "'")) {
      const std::string number = row[0].c_str();  // ORD/YYYYMM/NNNNNN
      by_month[number.substr(0, 11)].push_back(std::stoll(number.substr(11)));
    }
    for (auto& [month, numbers] : by_month) {
      std::sort(numbers.begin(), numbers.end());
      for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], static_cast<int64_t>(i + 1)) << month << " of outlet " << outlet;
      }
    }
  }

  // The instant a time text names, to compare texts written with other precisions.
  static util::Time At(const nlohmann::json& text) {
    auto parsed = util::ParseTimestamp(text.get<std::string>());
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(util::Time{});
  }

  // The month of order numbers ("ORD/YYYYMM/") of an instant on the server's clock, which runs
  // in this process's time zone too.
  static std::string NumberMonth(const std::string& time_text) {
    auto parsed = util::ParseTimestamp(time_text);
    EXPECT_TRUE(parsed.has_value()) << time_text;
    const std::time_t seconds = static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "ORD/%04d%02d/", local.tm_year + 1900, local.tm_mon + 1);
    return text;
  }
};

}  // namespace korvel::testing
