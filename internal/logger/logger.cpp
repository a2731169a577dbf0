#include "internal/logger/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "internal/util/strings.h"
#include "internal/util/time.h"

namespace korvel::logger {

namespace {

std::atomic<int> g_level{static_cast<int>(Level::kInfo)};
std::atomic<bool> g_json{false};

spdlog::logger& Sink() {
  // spdlog only carries the finished line to standard output; the line itself is built here.
  static std::shared_ptr<spdlog::logger> sink = [] {
    auto s = std::make_shared<spdlog::logger>("korvel",
                                              std::make_shared<spdlog::sinks::stdout_sink_mt>());
    s->set_pattern("%v");
    s->set_level(spdlog::level::trace);
    s->flush_on(spdlog::level::trace);
    return s;
  }();
  return *sink;
}

const char* LevelName(Level level) {
  switch (level) {
    case Level::kPanic:
      return "panic";
    case Level::kFatal:
      return "fatal";
    case Level::kError:
      return "error";
    case Level::kWarn:
      return "warning";
    case Level::kInfo:
      return "info";
    case Level::kDebug:
      return "debug";
    case Level::kTrace:
      return "trace";
  }
  return "info";
}

bool NeedsQuoting(std::string_view text) {
  if (text.empty()) return true;
  for (char c : text) {
    if (c <= ' ' || c == '=' || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x7f) {
      return true;
    }
  }
  return false;
}

void AppendTextValue(std::string& out, std::string_view text) {
  if (NeedsQuoting(text)) {
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    out += text;
  }
}

std::string ValueText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<Level> ParseLevel(std::string_view name) {
  std::string lower = util::ToLower(name);
  if (lower == "panic") return Level::kPanic;
  if (lower == "fatal") return Level::kFatal;
  if (lower == "error") return Level::kError;
  if (lower == "warn" || lower == "warning") return Level::kWarn;
  if (lower == "info") return Level::kInfo;
  if (lower == "debug") return Level::kDebug;
  if (lower == "trace") return Level::kTrace;
  return Fail("not a valid log level: \"" + std::string(name) + "\"");
}

void Setup(std::string_view level_name, std::string_view format) {
  g_json = (format == "json");
  auto level = ParseLevel(level_name);
  if (!level) {
    Write(Level::kFatal, level.error().message, {});
    std::exit(1);
  }
  g_level = static_cast<int>(*level);
}

bool Enabled(Level level) { return static_cast<int>(level) <= g_level.load(); }

void Write(Level level, std::string_view message, const Fields& fields) {
  if (!Enabled(level) && level > Level::kFatal) return;
  std::string time = util::FormatRFC3339(util::Now());
  std::string line;
  if (g_json) {
    nlohmann::ordered_json obj;
    for (const auto& [key, value] : fields) obj[key] = value;
    obj["level"] = LevelName(level);
    obj["msg"] = std::string(message);
    obj["time"] = time;
    line = obj.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    line = "time=" + time + " level=" + LevelName(level) + " msg=";
    AppendTextValue(line, message);
    for (const auto& [key, value] : fields) {
      line += " " + key + "=";
      AppendTextValue(line, ValueText(value));
    }
  }
  Sink().info(line);
}

void Process(std::string_view message) {
  std::string line = util::ProcessLogPrefix() + " " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ProcessFatal(std::string_view message) {
  Process(message);
  std::exit(1);
}

ContextLogger ContextLogger::WithField(std::string key, nlohmann::ordered_json value) const {
  Fields fields = fields_;
  fields.emplace_back(std::move(key), std::move(value));
  return ContextLogger(std::move(fields));
}

void ContextLogger::Errorf(const korvel::Error& err, std::string_view message) const {
  Errorf(err.message, message);
}

void ContextLogger::Errorf(std::string_view err, std::string_view message) const {
  if (!Enabled(Level::kError)) return;
  Fields fields = fields_;
  fields.emplace_back("Error", std::string(err));
  Write(Level::kError, message, fields);
}

void ContextLogger::Infof(std::string_view message, const Fields& extra) const {
  if (!Enabled(Level::kInfo)) return;
  Fields fields = fields_;
  fields.insert(fields.end(), extra.begin(), extra.end());
  Write(Level::kInfo, message, fields);
}

const ContextLogger& NonContext() {
  static const ContextLogger logger;
  return logger;
}

}  // namespace korvel::logger
