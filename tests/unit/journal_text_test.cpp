// The canonical text of a journal record, pinned against the form the README gives auditors,
// and its hash against the standard tools an auditor would use.

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/entities/journal_record.h"
#include "internal/util/time.h"

namespace korvel::entities {
namespace {

util::Uuid Id(const char* text) { return *util::Uuid::Parse(text); }

// The record of the README's example.
JournalRecord FixedRecord() {
  JournalRecord r;
  r.organization_id = Id("0f6d2a3c-8b1e-4d57-9c3a-2e7b5f4a1d90");
  r.outlet_id = Id("5b1c9e2d-3f4a-4b6c-8d7e-9f0a1b2c3d4e");
  r.seq = 2;
  r.type = kJournalPayment;
  r.recorded_at = *util::ParseTimestamp("2025-03-15 10:00:00.12+00");
  r.record_id = Id("7c2e4f6a-8b0d-4e1f-a3b5-c7d9e1f3a5b7");
  r.user_id = Id("9e8d7c6b-5a49-4382-9170-6f5e4d3c2b1a");
  r.order_id = Id("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
  r.order_number = "ORD/202503/000007";
  r.payment_method_id = Id("2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e");
  r.payment_method = "Card | terminal 2";
  r.amount = 18.7;
  r.tax_amount = 1.7;
  r.discount_amount = 0;
  r.order_total = 18.7;
  r.lines = JournalLines(nlohmann::json::parse(R"([
      {"product_id": "3c4d5e6f-7a8b-4c9d-8e1f-2a3b4c5d6e7f", "name": "Tea", "quantity": 3,
       "unit_price": 5.00, "total": 15.00},
      {"product_id": "4d5e6f7a-8b9c-4d0e-9f2a-3b4c5d6e7f80", "name": "Cake \"slice\"\\\nlarge",
       "quantity": 1, "unit_price": 2.00, "total": 2.00}])"));
  r.prev_hash = "6f1ed002ab5595859014ebf0951522d9d5c7c9b1f4a5e6d7c8b9a0f1e2d3c4b5";
  return r;
}

// What a shell command prints, or "" when it cannot run.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  pclose(pipe);
  return out;
}

TEST(JournalText, IsTheReadmeFormLineByLine) {
  // Order: the three lines only the locked chain head knows, the record's own fields, then
  // the order figures; texts escape \, line breaks and "|"; money has two decimals, times
  // six fractional digits.
  const std::string want =
      "seq=2\n"
      "prev_hash=6f1ed002ab5595859014ebf0951522d9d5c7c9b1f4a5e6d7c8b9a0f1e2d3c4b5\n"
      "recorded_at=2025-03-15T10:00:00.120000Z\n"
      "type=payment\n"
      "outlet_id=5b1c9e2d-3f4a-4b6c-8d7e-9f0a1b2c3d4e\n"
      "organization_id=0f6d2a3c-8b1e-4d57-9c3a-2e7b5f4a1d90\n"
      "record_id=7c2e4f6a-8b0d-4e1f-a3b5-c7d9e1f3a5b7\n"
      "user_id=9e8d7c6b-5a49-4382-9170-6f5e4d3c2b1a\n"
      "order_id=1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d\n"
      "order_number=ORD/202503/000007\n"
      "payment_method_id=2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e\n"
      "payment_method=Card \\| terminal 2\n"
      "amount=18.70\n"
      "tax_amount=1.70\n"
      "discount_amount=0.00\n"
      "order_total=18.70\n"
      "line=3c4d5e6f-7a8b-4c9d-8e1f-2a3b4c5d6e7f|Tea|3|5.00|15.00\n"
      "line=4d5e6f7a-8b9c-4d0e-9f2a-3b4c5d6e7f80|Cake \"slice\"\\\\\\nlarge|1|2.00|2.00\n";
  EXPECT_EQ(JournalCanonicalText(FixedRecord()), want);

  // A session close follows the record's own fields with its figures in place of the order's
  // (its order columns, which it leaves null, are not part of its text): register, Z number,
  // times, drawer, net sales, grand total, then one "method=" per payment method.
  JournalRecord other = FixedRecord();
  other.type = "session_close";
  other.register_id = Id("6e7f8a9b-0c1d-4e2f-8a3b-4c5d6e7f8091");
  other.z_number = 12;
  other.opened_at = *util::ParseTimestamp("2025-03-15 08:00:00+00");
  other.closed_at = *util::ParseTimestamp("2025-03-15 17:30:00.5+00");
  other.opening_float = 150;
  other.expected_cash = 173.6;
  other.counted_cash = 173;
  other.cash_difference = -0.6;
  other.net_sales = 32.32;
  other.grand_total = 1032.32;
  other.methods = JournalMethods(nlohmann::json::parse(R"([
      {"payment_method_id": "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e", "name": "Card | 2",
       "total": 16.32}])"));
  std::string common = want.substr(0, want.find("order_id="));
  common.replace(common.find("type=payment"), 12, "type=session_close");
  EXPECT_EQ(JournalCanonicalText(other),
            common +
                "register_id=6e7f8a9b-0c1d-4e2f-8a3b-4c5d6e7f8091\n"
                "z_number=12\n"
                "opened_at=2025-03-15T08:00:00.000000Z\n"
                "closed_at=2025-03-15T17:30:00.500000Z\n"
                "opening_float=150.00\n"
                "expected_cash=173.60\n"
                "counted_cash=173.00\n"
                "cash_difference=-0.60\n"
                "net_sales=32.32\n"
                "grand_total=1032.32\n"
                "method=2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e|Card \\| 2|16.32\n");
  // What the service gives the commit to hash for such a record: the text after its first
  // three lines.
  const std::string text = JournalCanonicalText(other);
  size_t third = 0;
  for (int i = 0; i < 3; ++i) third = text.find('\n', third) + 1;
  EXPECT_EQ(JournalBodyText(other), text.substr(third));
}

TEST(JournalText, HashIsWhatSha256sumAndOpensslPrint) {
  const JournalRecord record = FixedRecord();
  char path[] = "/tmp/korvel-journal-text-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    file << JournalCanonicalText(record);
  }
  const std::string sha256sum = Output(std::string("sha256sum ") + path);
  const std::string openssl = Output(std::string("openssl dgst -sha256 -r ") + path);
  std::remove(path);
  const std::string hash = JournalHash(record);
  // The hash the README prints for this record.
  ASSERT_EQ(hash, "a4a3bc052c3c2511ef22926a1a9f869bcfcaa0739c1de0fd20ad40cb7f964565");
  EXPECT_EQ(sha256sum.substr(0, 64), hash) << sha256sum;
  EXPECT_EQ(openssl.substr(0, 64), hash) << openssl;
  // Any change of a figure changes the hash.
  JournalRecord changed = record;
  changed.amount = 18.71;
  EXPECT_NE(JournalHash(changed), hash);
}

}  // namespace
}  // namespace korvel::entities
