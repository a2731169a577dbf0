// The JSON log line is written field by field; it must read exactly as the object the fields
// make when assigned in turn (a repeated key keeps its first place and takes its last value,
// and "level", "msg" and "time" are set after the fields).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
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

// Lines are written by the threads that log them. Lines of threads writing at once must never
// run into each other, not even lines longer than a pipe takes in one piece, and a request's
// lines (kept back in its AwaitedLines scope) keep their order. Standard output is a pipe here,
// read slowly, so that it fills.
TEST(LogOutput, LinesOfThreadsWritingAtOnceStayWholeAndInOrder) {
  korvel::logger::Setup("info", "json");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  std::string out;
  std::thread reader([&out, in = ends[0]] {
    char buffer[1024];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    close(in);
  });
  constexpr int kThreads = 8;
  constexpr int kRequests = 60;
  const std::string long_text(6000, 'x');  // longer than PIPE_BUF
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &long_text] {
      for (int r = 0; r < kRequests; ++r) {
        std::string id = std::to_string(t) + "-" + std::to_string(r);
        korvel::logger::Write(Level::kInfo, "outside " + id, {});
        korvel::logger::AwaitedLines awaited;
        korvel::logger::Write(Level::kInfo, "first " + id, {});
        korvel::logger::Write(Level::kInfo, "second " + id, {{"Long", long_text}});
        if (r % 2 == 0) {
          korvel::logger::AfterWritten(korvel::logger::LastQueuedByThisThread(), [] {});
        }  // else the scope's end writes them
      }
    });
  }
  for (auto& th : threads) th.join();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  reader.join();

  std::map<std::string, std::vector<std::string>> seen;  // per request, in output order
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << "a line ran into another: " << line.substr(0, 200);
    std::string msg = parsed["msg"];
    size_t space = msg.find(' ');
    seen[msg.substr(space + 1)].push_back(msg.substr(0, space));
    if (parsed.contains("Long")) {
      EXPECT_EQ(parsed["Long"], long_text);
    }
  }
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kRequests));
  for (const auto& [id, order] : seen) {
    EXPECT_EQ(order, (std::vector<std::string>{"outside", "first", "second"})) << id;
  }
}

// A reply is let go (AfterWritten runs it) only once its request's lines are in the output:
// the reply below finds them in the file standard output goes to, before and after a line
// logged outside the request.
TEST(LogOutput, RequestLinesAreOutWhenTheReplyIsLetGo) {
  korvel::logger::Setup("info", "json");
  char path[] = "/tmp/logger-test.XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  auto written = [&path] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::vector<std::string> missing;
  for (int r = 0; r < 20; ++r) {
    std::string id = "request-" + std::to_string(r);
    korvel::logger::AwaitedLines awaited;
    korvel::logger::Write(Level::kInfo, "first " + id, {});
    korvel::logger::Write(Level::kInfo, "second " + id, {});
    bool replied = false;
    korvel::logger::AfterWritten(korvel::logger::LastQueuedByThisThread(), [&] {
      replied = true;
      std::string text = written();
      for (const char* which : {"first ", "second "}) {
        if (text.find(std::string(which) + id + "\"") == std::string::npos) {
          missing.push_back(which + id);
        }
      }
    });
    EXPECT_TRUE(replied) << id;
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  unlink(path);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
