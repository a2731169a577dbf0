// Identifiers, time texts and number texts shared by every layer.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal/util/strings.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"
#include "tests/support/text_checks.h"

namespace {

using korvel::util::FormatRFC3339;
using korvel::util::ParseTimestamp;
using korvel::util::Time;
using korvel::util::Uuid;
using namespace std::chrono_literals;

// Letter case is accepted on input but not kept: all three spellings come back as the same
// lower-case text.
TEST(Uuid, ParsesTheCanonicalFormInEitherCase) {
  const char* texts[] = {"3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f",
                         "3F2B9C1E-5D4A-4B7E-9C2D-0A1B2C3D4E5F",
                         "3f2B9c1E-5d4A-4b7E-9c2D-0a1B2c3D4e5F"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto id = Uuid::Parse(text);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(id->ToString(), "3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f");
    EXPECT_FALSE(id->IsNil());
  }
  // The all-zero text is valid input, not an error, and equals a default-constructed Uuid.
  auto nil = Uuid::Parse("00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(nil);
  EXPECT_TRUE(nil->IsNil());
  EXPECT_EQ(*nil, Uuid{});
}

// Length is judged before content. Braces make 36 + 2 = 38 characters and the urn:uuid: prefix 9 +
// 36 = 45, so both are refused by length. The last five rows have the right 36 characters and fail
// on a bad digit, a wrong separator, a moved hyphen, a trailing space or a leading sign.
TEST(Uuid, RefusalsNameTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"abc", "invalid UUID length: 3"},
      {"", "invalid UUID length: 0"},
      {"3f2b9c1e5d4a4b7e9c2d0a1b2c3d4e5f", "invalid UUID length: 32"},
      {"{3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f}", "invalid UUID length: 38"},
      {"urn:uuid:3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f", "invalid UUID length: 45"},
      {"3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5g", "invalid UUID format"},
      {"3f2b9c1e_5d4a-4b7e-9c2d-0a1b2c3d4e5f", "invalid UUID format"},
      {"3f2b9c1e-5d4a-4b7e-9c2d0-a1b2c3d4e5f", "invalid UUID format"},
      {"3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5 ", "invalid UUID format"},
      {"+f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f", "invalid UUID format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = Uuid::Parse(c.text);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message, c.message);
    // ParseOrNil turns the same refusals into nil, so its caller cannot tell bad text from a real
    // nil id.
    EXPECT_TRUE(Uuid::ParseOrNil(c.text).IsNil());
  }
}

TEST(Uuid, NewV4IsRandomVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = Uuid::NewV4().ToString();
    EXPECT_TRUE(korvel::testing::IsUuidV4(text)) << text;
    seen.insert(text);
    // Reading the text back and writing it again must change nothing, so new ids are already in
    // canonical lower case.
    EXPECT_EQ(Uuid::Parse(text)->ToString(), text);
  }
  // The set drops duplicates, so a size of 100 means no id was repeated.
  EXPECT_EQ(seen.size(), 100u);
}

// Each thread seeds its own generator: ids drawn on several threads at once must not repeat
// (a shared or fixed seed would give every thread the same sequence).
TEST(Uuid, ThreadGeneratorGivesDistinctVersion4AcrossThreads) {
  constexpr int kThreads = 4, kEach = 200;
  // Given its full size before the threads start, so the outer vector never reallocates. Each
  // thread appends only to its own inner vector, which is why no lock is needed.
  std::vector<std::vector<std::string>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing t while the threads run.
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) {
        drawn[t].push_back(Uuid::NewV4FromThreadGenerator().ToString());
      }
    });
  }
  // Joining has to come before drawn is read, and before the thread objects are destroyed, since
  // destroying a joinable std::thread ends the process.
  for (auto& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const auto& ids : drawn) {
    for (const auto& text : ids) {
      EXPECT_TRUE(korvel::testing::IsUuidV4(text)) << text;
      seen.insert(text);
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
}

// Builds a UTC time from calendar fields. The fraction is a count of microseconds, so 250000 is a
// quarter of a second; dates before 1970 give negative counts.
Time At(int y, unsigned m, unsigned d, int hh, int mm, int ss, long micros = 0) {
  auto day =
      std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}};
  return std::chrono::time_point_cast<std::chrono::microseconds>(day) + std::chrono::hours(hh) +
         std::chrono::minutes(mm) + std::chrono::seconds(ss) + std::chrono::microseconds(micros);
}

// Trailing zeros of the fraction go but leading ones stay: 250000 microseconds give .25 and 10
// give .00001. The 1969 row lies half a second before the epoch, so the count is negative and must
// be rounded down to the earlier second for the fraction to come out as .5.
TEST(FormatRFC3339, FractionOnlyWhenNotZeroAndTrimmed) {
  struct Case {
    Time t;
    const char* text;
  };
  const Case cases[] = {
      {At(2025, 3, 15, 10, 0, 0), "2025-03-15T10:00:00Z"},
      {At(2025, 3, 15, 10, 0, 0, 250000), "2025-03-15T10:00:00.25Z"},
      {At(2025, 3, 15, 10, 0, 0, 123456), "2025-03-15T10:00:00.123456Z"},
      {At(2025, 3, 15, 10, 0, 0, 1), "2025-03-15T10:00:00.000001Z"},
      {At(2025, 3, 15, 10, 0, 0, 100000), "2025-03-15T10:00:00.1Z"},
      {At(1999, 12, 31, 23, 59, 59, 999999), "1999-12-31T23:59:59.999999Z"},
      {At(2024, 2, 29, 0, 0, 0), "2024-02-29T00:00:00Z"},
      {At(1, 1, 1, 0, 0, 0, 10), "0001-01-01T00:00:00.00001Z"},
      {At(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59.5Z"},
      {At(-44, 3, 15, 12, 0, 0), "-044-03-15T12:00:00Z"},  // printf's %04d keeps the sign
      {At(12345, 6, 7, 8, 9, 10), "12345-06-07T08:09:10Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatRFC3339(c.t), c.text);
  }
}

// The offset is subtracted to reach UTC: 15:30 at +05:30 and 02:00 at -08 are both 10:00, and
// 00:30 at +01:00 falls on the previous day. Fraction digits count by position, so .5 is 500000
// microseconds and .05 is 50000.
TEST(ParseTimestamp, ReadsPostgresAndRfc3339Texts) {
  struct Case {
    const char* text;
    Time t;
  };
  const Case cases[] = {
      {"2025-03-15 10:00:00+00", At(2025, 3, 15, 10, 0, 0)},
      {"2025-03-15 10:00:00.123456+00", At(2025, 3, 15, 10, 0, 0, 123456)},
      {"2025-03-15 10:00:00.5+00", At(2025, 3, 15, 10, 0, 0, 500000)},
      {"2025-03-15 10:00:00.05+00", At(2025, 3, 15, 10, 0, 0, 50000)},
      {"2025-03-15 15:30:00+05:30", At(2025, 3, 15, 10, 0, 0)},
      {"2025-03-15 02:00:00-08", At(2025, 3, 15, 10, 0, 0)},
      {"2025-03-15T10:00:00Z", At(2025, 3, 15, 10, 0, 0)},
      {"2025-03-15T10:00:00.25Z", At(2025, 3, 15, 10, 0, 0, 250000)},
      {"2025-03-16T00:30:00+01:00", At(2025, 3, 15, 23, 30, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = ParseTimestamp(c.text);
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(*t, c.t);
  }
  // Days that do not exist are refused rather than carried into the next month. A date without a
  // time is refused too, as is text left over after a complete timestamp.
  for (const char* bad : {"", "yesterday", "2025-13-01 00:00:00+00", "2025-02-30 00:00:00+00",
                          "2025-03-15", "2025-03-15 10:00:00+00 trailing"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseTimestamp(bad));
  }
}

// These texts already have the form the formatter writes, with Z and no trailing zeros. A fraction
// such as .250000 would come back as .25 and not match.
TEST(ParseTimestamp, RoundTripsWithFormat) {
  for (const char* text :
       {"2025-03-15T10:00:00Z", "2025-03-15T10:00:00.000001Z", "2030-01-01T00:00:00.987654Z"}) {
    SCOPED_TRACE(text);
    auto t = ParseTimestamp(text);
    ASSERT_TRUE(t);
    EXPECT_EQ(FormatRFC3339(*t), text);
  }
}

// 29 February passes in 2024, a leap year, and fails in 2025. The form is strict as well: a
// one-digit month, an added time or another field order is refused.
TEST(ParseDate, MidnightUtcOfValidDaysOnly) {
  auto d = korvel::util::ParseDate("2024-02-29");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, At(2024, 2, 29, 0, 0, 0));
  for (const char* bad : {"2025-02-29", "2025-3-15", "2025-03-15T00:00:00Z", "15/03/2025"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(korvel::util::ParseDate(bad));
  }
}

// The value follows the clock, so only its layout can be compared.
TEST(ProcessLogPrefix, IsDateAndTime) {
  EXPECT_TRUE(
      korvel::testing::MatchesDigitPattern(korvel::util::ProcessLogPrefix(), "9999/99/99 99:99:99"))
      << korvel::util::ProcessLogPrefix();
}

TEST(FormatNumber, ShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {15.4, "15.4"}, {0.1 + 0.2, "0.30000000000000004"},
      {100, "100"},   {0, "0"},
      {-2.5, "-2.5"}, {1234.56, "1234.56"},
      {0.01, "0.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(korvel::util::FormatNumber(c.value), c.text);
  }
}

TEST(Format2f, TwoDecimalsAsPrintfRounds) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {50, "50.00"}, {1.005, "1.00"},  // 1.005 is stored just below 1.005
      {2.5, "2.50"}, {0.1 + 0.2, "0.30"}, {1234.567, "1234.57"}, {-3.14159, "-3.14"}, {0, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(korvel::util::Format2f(c.value), c.text);
  }
  EXPECT_EQ(korvel::util::Format6f(0.5), "0.500000");
  EXPECT_EQ(korvel::util::Format6f(12), "12.000000");
}

// The request log's time taken: the digits printf's "%f" gives, halfway cases included.
TEST(Strings, Format6fIsPrintfsFixedForm) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  // Covers negative zero, which keeps its sign, values around half of the last digit, numbers too
  // large for a 64-bit integer, and the infinities and NaN, which print as words.
  for (double value :
       {0.0, -0.0, 0.0000005, 0.0000015, 0.0000025, 2.5e-7, 1.0000005, 123.4567895, 0.000123456789,
        59.9999999, 1e20, -3.25, 1e300, kInfinity, -kInfinity, std::nan("")}) {
    // 1e300 is the longest case: 301 digits, the point, six decimals and the terminator make 309
    // bytes.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", value);
    EXPECT_EQ(korvel::util::Format6f(value), expected) << value;
  }
}

TEST(Strings, TrimSplitAndCase) {
  EXPECT_EQ(korvel::util::Trim(" \t\r\n\v\fx y\f\v\n\r\t "), "x y");
  EXPECT_EQ(korvel::util::Trim("   "), "");
  // No-break space, ideographic space and NEL count as white space; inner spaces and other
  // multi-byte letters stay.
  EXPECT_EQ(korvel::util::Trim("\u00a0\u3000Caf\u00e9 \u00a0Bar\u0085"), "Caf\u00e9 \u00a0Bar");
  EXPECT_EQ(korvel::util::Trim("\u2003\u2028"), "");
  // The number of pieces is the number of separators plus one, so three commas give four pieces,
  // empty ones included, and empty text gives one empty piece rather than none.
  EXPECT_EQ(korvel::util::Split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(korvel::util::Split("", ','), (std::vector<std::string>{""}));
  EXPECT_TRUE(korvel::util::EqualsIgnoreCase("Content-Type", "content-TYPE"));
  // A text that merely begins with the other is not equal to it.
  EXPECT_FALSE(korvel::util::EqualsIgnoreCase("abc", "abcd"));
  EXPECT_EQ(korvel::util::LikePattern("50%_off"), "%50%_off%");
}

}  // namespace
