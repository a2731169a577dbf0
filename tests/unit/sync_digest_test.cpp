// The digest that tells a resubmitted offline sale from another sale under the same id: the
// same sale written another way has the same digest, a sale that differs in anything has
// another.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "internal/contract/sync.h"
#include "internal/transformer/sync_transformer.h"

namespace korvel {
namespace {

constexpr const char* kOrder = "0b2c5d3e-6f7a-4b8c-9d0e-1f2a3b4c5d6e";
constexpr const char* kOutlet = "1c3d5e7f-8a9b-4c0d-8e1f-2a3b4c5d6e7f";
constexpr const char* kProduct = "2d4e6f80-9aab-4cbd-9e0f-3a4b5c6d7e8f";
constexpr const char* kPayment = "3e5f7081-abbc-4dce-8f10-4b5c6d7e8f90";
constexpr const char* kMethod = "4f608192-bccd-4edf-9021-5c6d7e8f9001";

// The digest of the one sale of a body, or "" when it could not be read.
std::string DigestOf(const std::string& sale) {
  auto entries = contract::BindSyncOrdersRequest("{\"orders\":[" + sale + "]}");
  EXPECT_TRUE(entries.has_value()) << sale;
  if (!entries || entries->size() != 1) return "";
  const models::SyncEntry entry = transformer::SyncEntryFromBody(entries->front());
  EXPECT_TRUE(entry.sale.has_value()) << sale;
  return entry.sale ? entry.sale->digest : "";
}

// The sale with `text` in place of `from` (the first occurrence).
std::string With(std::string sale, const std::string& from, const std::string& text) {
  const size_t at = sale.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) sale.replace(at, from.size(), text);
  return sale;
}

TEST(SyncDigest, TheSameSaleWrittenAnotherWayKeepsItsDigest) {
  const std::string sale =
      std::string(R"({"id":")") + kOrder + R"(","outlet_id":")" + kOutlet +
      R"(","occurred_at":"2027-01-03T10:00:00Z","order_type":"takeout","tax_amount":0.5,)" +
      R"("items":[{"product_id":")" + kProduct +
      R"(","quantity":2,"unit_price":4.5,"modifiers":[{"name":"milk","extra":1}]}],)" +
      R"("payments":[{"id":")" + kPayment + R"(","payment_method_id":")" + kMethod +
      R"(","amount":9.5}]})";
  const std::string digest = DigestOf(sale);
  ASSERT_EQ(digest.size(), 64u);

  std::string upper = kOrder;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::vector<std::pair<std::string, std::string>> same = {
      {"spacing", With(With(sale, ",\"order_type\"", " ,\n  \"order_type\""), ":2,", " : 2 ,")},
      {"key order", With(With(sale, R"("order_type":"takeout",)", ""), R"("tax_amount")",
                         R"("order_type":"takeout","tax_amount")")},
      {"keys of a modifier in another order",
       With(sale, R"({"name":"milk","extra":1})", R"({"extra":1,"name":"milk"})")},
      {"trailing zeros", With(With(sale, "4.5,", "4.50,"), "9.5}", "9.500}")},
      {"an exponent", With(sale, "0.5,", "5e-1,")},
      {"the same instant in another zone",
       With(sale, "2027-01-03T10:00:00Z", "2027-01-03T12:00:00+02:00")},
      {"the same instant with a fraction", With(sale, "10:00:00Z", "10:00:00.000Z")},
      {"an id in capitals", With(sale, kOrder, upper)},
      {"a key that is no field",
       With(sale, R"("order_type")", R"("till_mood":"calm","order_type")")},
      {"a null for an absent field", With(sale, R"("order_type")", R"("notes":null,"order_type")")},
  };
  for (const auto& [name, text] : same) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DigestOf(text), digest) << text;
  }

  const std::vector<std::pair<std::string, std::string>> other = {
      {"a unit more", With(sale, ":2,", ":3,")},
      {"another price", With(sale, "4.5,", "4.49,")},
      {"a second later", With(sale, "10:00:00Z", "10:00:01Z")},
      {"another payment amount", With(sale, "9.5}", "9.4}")},
      {"another payment id", With(sale, kPayment, "5a617293-cdde-4ef0-8132-6d7e8f900112")},
      {"another modifier", With(sale, "\"milk\"", "\"oat\"")},
      {"a note", With(sale, R"("order_type")", R"("notes":"no ice","order_type")")},
      {"an empty note", With(sale, R"("order_type")", R"("notes":"","order_type")")},
      {"a receipt number",
       With(sale, R"("order_type")", R"("offline_receipt_number":"7","order_type")")},
      {"no tax given", With(sale, R"("tax_amount":0.5,)", "")},
  };
  for (const auto& [name, text] : other) {
    SCOPED_TRACE(name);
    EXPECT_NE(DigestOf(text), digest) << text;
  }
}

}  // namespace
}  // namespace korvel
