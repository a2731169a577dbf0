// The JSON log line is written field by field; it must read exactly as the object the fields
// make when assigned in turn (a repeated key keeps its first place and takes its last value,
// and "level", "msg" and "time" are set after the fields).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "internal/logger/logger.h"
#include "internal/util/time.h"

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

namespace {

// The line with its time value cut out, so two lines written moments apart compare.
std::string WithoutTime(std::string line) {
  size_t at = line.find("\"time\":\"");
  if (at != std::string::npos) {
    size_t end = line.find('"', at + 8);
    return line.erase(at + 8, end - at - 8);
  }
  if (line.rfind("time=", 0) == 0) line.erase(5, line.find(' ') - 5);
  return line;
}

template <class Write>
std::string Captured(Write write) {
  ::testing::internal::CaptureStdout();
  write();
  return WithoutTime(::testing::internal::GetCapturedStdout());
}

// A request's own fields are kept as text in one buffer rather than as JSON values; the lines
// must not change for it, whatever the values hold or however the call's fields repeat them.
TEST(TextFields, WriteTheSameLinesAsJsonValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> own;
    Fields extra;
  };
  const Case cases[] = {
      {"request fields", {{"CorrelationID", "c-1"}, {"UserID", ""}, {"Method", "H::M"}}, {}},
      {"awkward text",
       {{"Q", "quote \" back \\"}, {"C", std::string("ctl \x01\n\t\0", 9)}, {"U", "é \xff"}},
       {{"N", 7}}},
      {"call repeats a field", {{"A", "1"}, {"B", "2"}}, {{"A", "3"}, {"C", "with space"}}},
      {"reserved keys", {{"msg", "x"}, {"time", "t"}}, {{"level", "z"}}},
      {"empty name and value", {{"", ""}}, {}},
  };
  for (const char* format : {"json", "text"}) {
    korvel::logger::Setup("info", format);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.name);
      korvel::logger::TextFields text;
      Fields json;
      for (const auto& [name, value] : c.own) {
        text.Add(name, value);
        json.emplace_back(name, value);
      }
      korvel::logger::ContextLogger as_text(text), as_json(json);
      EXPECT_EQ(Captured([&] { as_text.Infof("m \"1\"", c.extra); }),
                Captured([&] { as_json.Infof("m \"1\"", c.extra); }));
      EXPECT_EQ(Captured([&] { as_text.Errorf("bad \"x\"", "failed"); }),
                Captured([&] { as_json.Errorf("bad \"x\"", "failed"); }));
      korvel::logger::TextFields extra_text;
      Fields extra_json;
      for (const auto& [name, value] : c.own) {
        extra_text.Add(name, value);
        extra_json.emplace_back(name, value);
      }
      EXPECT_EQ(Captured([&] { as_json.Infof("m", extra_text); }),
                Captured([&] { as_json.Infof("m", extra_json); }));
      EXPECT_EQ(as_text.GetFields(), json);
    }
  }
  korvel::logger::Setup("info", "json");
}

// The line's time is written by the logger itself; it must be the service's RFC 3339 text
// (fraction only when not zero, trailing zeros dropped), whatever the clock shows.
TEST(JsonLogLine, TimeIsTheServiceTimestampText) {
  korvel::logger::Setup("info", "json");
  for (int i = 0; i < 50; ++i) {
    ::testing::internal::CaptureStdout();
    korvel::logger::Write(Level::kInfo, "m", {});
    std::string line = ::testing::internal::GetCapturedStdout();
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << line;
    std::string time = parsed["time"];
    auto read = korvel::util::ParseTimestamp(time);
    ASSERT_TRUE(read.has_value()) << time;
    EXPECT_EQ(korvel::util::FormatRFC3339(*read), time);
  }
}

// An event-loop thread leaves the wake of the log writer to the end of its turn: the lines it
// logs during one turn cost one wake, and a reply waiting for them is released only once that
// wake has run and the lines are out, in the order they were logged.
TEST(BackgroundWriter, EventLoopThreadWakesTheWriterOncePerTurn) {
  korvel::logger::Setup("info", "json");
  ::testing::internal::CaptureStdout();
  korvel::logger::StartBackground(64);
  std::vector<std::move_only_function<void()>> turn;
  std::promise<void> released;
  {
    korvel::logger::DeferredWakes wakes(
        [&turn](std::move_only_function<void()> wake) { turn.push_back(std::move(wake)); });
    for (const char* message : {"first", "second", "third"}) {
      korvel::logger::Write(Level::kInfo, message, {});
    }
    korvel::logger::AfterWritten(korvel::logger::LastQueuedByThisThread(),
                                 [&released] { released.set_value(); });
    ASSERT_EQ(turn.size(), 1u) << "one wake per turn, not one per line";
    auto waiting = released.get_future();
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "nothing wakes the writer before the turn ends";
    turn.front()();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  korvel::logger::StopBackground();
  std::string out = ::testing::internal::GetCapturedStdout();
  auto first = out.find("\"first\"");
  auto second = out.find("\"second\"");
  auto third = out.find("\"third\"");
  ASSERT_NE(third, std::string::npos) << out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

}  // namespace
