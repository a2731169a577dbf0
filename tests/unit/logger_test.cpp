// The JSON log line is written field by field; it must read exactly as the object the fields
// make when assigned in turn (a repeated key keeps its first place and takes its last value,
// and "level", "msg" and "time" are set after the fields).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "internal/logger/logger.h"

namespace {

using korvel::logger::Fields;
using korvel::logger::Level;

struct LineCase {
  const char* name;
  std::string message;
  Fields fields;
  Fields extra;
};

std::string CapturedLine(const LineCase& c) {
  ::testing::internal::CaptureStdout();
  korvel::logger::Write(Level::kInfo, c.message, c.fields, c.extra);
  std::string out = ::testing::internal::GetCapturedStdout();
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(JsonLogLine, ReadsAsTheObjectOfItsFields) {
  korvel::logger::Setup("info", "json");
  const LineCase cases[] = {
      {"plain", "Health Check success", {{"CorrelationID", "abc"}, {"Method", "healthCheck"}}, {}},
      {"repeated key", "m", {{"A", "1"}, {"B", "2"}}, {{"A", "3"}, {"C", "4"}}},
      {"reserved keys among the fields",
       "real message",
       {{"msg", "x"}, {"time", "y"}},
       {{"level", "z"}}},
      {"text to escape", "quote \" back \\ tab \t nl \n", {{"K", "ctl \x01 é"}}, {}},
      {"invalid UTF-8", "bad \xff\xfe", {{"K", "\xc3"}}, {}},
      {"values of other types",
       "m",
       {{"N", 12}, {"B", true}, {"Z", nullptr}, {"O", {{"a", 1}}}},
       {}},
      {"empty", "", {{"", ""}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = CapturedLine(c);
    auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    nlohmann::ordered_json expected;
    for (const auto& [key, value] : c.fields) expected[key] = value;
    for (const auto& [key, value] : c.extra) expected[key] = value;
    expected["level"] = "info";
    expected["msg"] = c.message;
    expected["time"] = parsed["time"];
    EXPECT_EQ(line, expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

TEST(TextLogLine, KeepsEveryFieldInOrder) {
  korvel::logger::Setup("info", "text");
  LineCase c{"text", "two words", {{"A", "1"}, {"B", "with space"}}, {{"A", "x=y"}, {"N", 7}}};
  std::string line = CapturedLine(c);
  size_t level = line.find(" level=info msg=\"two words\" A=1 B=\"with space\" A=\"x=y\" N=7");
  EXPECT_NE(level, std::string::npos) << line;
  EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
  korvel::logger::Setup("info", "json");
}

}  // namespace
