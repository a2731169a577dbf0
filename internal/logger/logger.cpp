#include "internal/logger/logger.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "internal/util/json_writer.h"
#include "internal/util/strings.h"
#include "internal/util/time.h"

namespace korvel::logger {

namespace {

std::atomic<int> g_level{static_cast<int>(Level::kInfo)};
std::atomic<bool> g_json{false};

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

void AppendJsonDump(std::string& out, const nlohmann::ordered_json& value) {
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Plain text goes between quotes as it is; anything else through the JSON library, which
// escapes it and replaces invalid UTF-8.
void AppendJsonString(std::string& out, std::string_view text) {
  if (util::IsPlainJsonText(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    AppendJsonDump(out, nlohmann::ordered_json(std::string(text)));
  }
}

void AppendJsonValue(std::string& out, const nlohmann::ordered_json& value) {
  if (value.is_string()) {
    AppendJsonString(out, value.get_ref<const std::string&>());
  } else {
    AppendJsonDump(out, value);
  }
}

void AppendTextValue(std::string& out, std::string_view text) {
  if (NeedsQuoting(text)) {
    AppendJsonDump(out, nlohmann::ordered_json(std::string(text)));
  } else {
    out += text;
  }
}

void AppendTextValue(std::string& out, const nlohmann::ordered_json& value) {
  if (value.is_string()) {
    AppendTextValue(out, std::string_view(value.get_ref<const std::string&>()));
  } else {
    AppendTextValue(out, std::string_view(
                             value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
}

// The fields of a line as one sequence: the entry's text fields and others, then the call's.
struct FieldRange {
  const TextFields& own_text;
  const Fields& own;
  const Fields& extra;
  const TextFields& extra_text;

  size_t size() const { return own_text.size() + own.size() + extra.size() + extra_text.size(); }

  // Which part holds field i, and its place there.
  enum class Part { kOwnText, kOwn, kExtra, kExtraText };
  std::pair<Part, size_t> Locate(size_t i) const {
    if (i < own_text.size()) return {Part::kOwnText, i};
    i -= own_text.size();
    if (i < own.size()) return {Part::kOwn, i};
    i -= own.size();
    if (i < extra.size()) return {Part::kExtra, i};
    return {Part::kExtraText, i - extra.size()};
  }

  std::string_view Name(size_t i) const {
    auto [part, at] = Locate(i);
    switch (part) {
      case Part::kOwnText:
        return own_text.Name(at);
      case Part::kOwn:
        return own[at].first;
      case Part::kExtra:
        return extra[at].first;
      case Part::kExtraText:
        break;
    }
    return extra_text.Name(at);
  }

  // The value of field i: text, or else the JSON value.
  const nlohmann::ordered_json* Json(size_t i) const {
    auto [part, at] = Locate(i);
    if (part == Part::kOwn) return &own[at].second;
    if (part == Part::kExtra) return &extra[at].second;
    return nullptr;
  }
  std::string_view Text(size_t i) const {
    auto [part, at] = Locate(i);
    return part == Part::kOwnText ? own_text.Value(at) : extra_text.Value(at);
  }

  void AppendJson(std::string& out, size_t i) const {
    if (const auto* value = Json(i)) {
      AppendJsonValue(out, *value);
    } else {
      AppendJsonString(out, Text(i));
    }
  }
  void AppendText(std::string& out, size_t i) const {
    if (const auto* value = Json(i)) {
      AppendTextValue(out, *value);
    } else {
      AppendTextValue(out, Text(i));
    }
  }
};

// The line as a JSON object: a key given twice keeps its first place and its last value, and
// "level", "msg" and "time" are set last, as when the fields are assigned to an object in turn.
void AppendJsonLine(std::string& out, Level level, std::string_view message,
                    const FieldRange& fields, util::Time time) {
  bool has_level = false, has_msg = false, has_time = false;
  bool first = true;
  auto key = [&](std::string_view name) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, name);
    out += ':';
  };
  auto fixed = [&](std::string_view name, std::string_view value) {
    key(name);
    AppendJsonString(out, value);
  };
  auto fixed_time = [&](std::string_view name) {
    key(name);
    out += '"';
    util::AppendRFC3339(out, time);
    out += '"';
  };
  out += '{';
  size_t n = fields.size();
  // The names are looked up once: the repeated-key checks below compare every pair of them.
  constexpr size_t kKeptNames = 48;
  std::array<std::string_view, kKeptNames> kept;
  for (size_t i = 0; i < n && i < kKeptNames; ++i) kept[i] = fields.Name(i);
  auto name_of = [&](size_t i) { return i < kKeptNames ? kept[i] : fields.Name(i); };
  for (size_t i = 0; i < n; ++i) {
    std::string_view name = name_of(i);
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = name_of(j) == name;
    if (seen) continue;
    if (name == "level") {
      has_level = true;
      fixed(name, LevelName(level));
    } else if (name == "msg") {
      has_msg = true;
      fixed(name, message);
    } else if (name == "time") {
      has_time = true;
      fixed_time(name);
    } else {
      size_t last = i;
      for (size_t j = i + 1; j < n; ++j) {
        if (name_of(j) == name) last = j;
      }
      key(name);
      fields.AppendJson(out, last);
    }
  }
  if (!has_level) fixed("level", LevelName(level));
  if (!has_msg) fixed("msg", message);
  if (!has_time) fixed_time("time");
  out += '}';
}

void AppendTextLine(std::string& out, Level level, std::string_view message,
                    const FieldRange& fields, util::Time time) {
  out += "time=";
  util::AppendRFC3339(out, time);
  out += " level=";
  out += LevelName(level);
  out += " msg=";
  AppendTextValue(out, message);
  for (size_t i = 0; i < fields.size(); ++i) {
    out += ' ';
    out += fields.Name(i);
    out += '=';
    fields.AppendText(out, i);
  }
}

// Lines go to standard output with write(2), from the thread that logs them: no queue and no
// writer thread, so a request's lines cost no hand-over between threads, and no one thread
// writes (and releases the replies) for all the others. A write of at most PIPE_BUF bytes is
// not interleaved with other writes on the kinds of file standard output is (a regular file, a
// pipe, a socket, a terminal), so such writes go out side by side; a longer one has the output
// to itself. Inside an AwaitedLines scope (a request) the thread's lines are kept until the
// scope's reply asks for them (AfterWritten) and then written at once, in order.
std::shared_mutex g_output;

void WriteOut(std::string_view text) {
  std::shared_lock<std::shared_mutex> shared;
  std::unique_lock<std::shared_mutex> exclusive;
  if (text.size() <= PIPE_BUF) {
    shared = std::shared_lock(g_output);
  } else {
    exclusive = std::unique_lock(g_output);
  }
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&out, 1, -1);  // standard output was left non-blocking by whoever shares it
    } else {
      return;  // nowhere to write to: the line is lost, as a failed write loses it
    }
  }
}

// The lines the calling thread logged in its open AwaitedLines scope, not yet written.
thread_local bool t_lines_awaited = false;
thread_local std::string t_pending;
thread_local uint64_t t_logged = 0;
// A line logged outside such a scope is built here. Both buffers are kept, so a line costs no
// allocation once the thread has logged a few.
thread_local std::string t_line;

// Gives a buffer that one long line made large back, keeping the usual size.
void Trim(std::string& buffer) {
  buffer.clear();
  if (buffer.capacity() > (64u << 10)) std::string().swap(buffer);
}

void WritePending() {
  if (t_pending.empty()) return;
  WriteOut(t_pending);
  Trim(t_pending);
}

constinit const Fields kNoFields;
constinit const TextFields kNoText;

void WriteLine(Level level, std::string_view message, const FieldRange& fields) {
  if (!Enabled(level) && level > Level::kFatal) return;
  util::Time time = util::Now();
  std::string& out = t_lines_awaited ? t_pending : t_line;
  if (g_json) {
    AppendJsonLine(out, level, message, fields, time);
  } else {
    AppendTextLine(out, level, message, fields, time);
  }
  out += '\n';
  ++t_logged;
  if (!t_lines_awaited) {
    WriteOut(out);
    Trim(out);
  }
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
  WriteLine(level, message, FieldRange{kNoText, fields, kNoFields, kNoText});
}

void Write(Level level, std::string_view message, const Fields& fields, const Fields& extra) {
  WriteLine(level, message, FieldRange{kNoText, fields, extra, kNoText});
}

void TextFields::Add(std::string_view name, std::string_view value) {
  if (count_ == kCapacity) return;
  values_ += value;
  names_[count_] = name;
  ends_[count_] = static_cast<uint32_t>(values_.size());
  ++count_;
}

uint64_t LastQueuedByThisThread() { return t_logged; }

AwaitedLines::AwaitedLines() : outer_(t_lines_awaited) { t_lines_awaited = true; }

AwaitedLines::~AwaitedLines() {
  t_lines_awaited = outer_;
  if (!outer_) WritePending();
}

void AfterWritten(uint64_t, std::move_only_function<void()> done) {
  WritePending();
  done();
}

void Process(std::string_view message) {
  std::string line = util::ProcessLogPrefix() + " " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ProcessFatal(std::string_view message) {
  Process(message);
  // Other threads may still run (requests a forced shutdown left behind): exit() would run
  // static destructors and library clean-ups under them, so the process ends without them,
  // once this thread's lines and the standard streams are written out.
  WritePending();
  std::fflush(nullptr);
  std::_Exit(1);
}

ContextLogger ContextLogger::WithField(std::string key, nlohmann::ordered_json value) const {
  ContextLogger copy = *this;
  copy.fields_.emplace_back(std::move(key), std::move(value));
  return copy;
}

Fields ContextLogger::GetFields() const {
  Fields all;
  all.reserve(text_.size() + fields_.size());
  for (size_t i = 0; i < text_.size(); ++i) {
    all.emplace_back(std::string(text_.Name(i)), std::string(text_.Value(i)));
  }
  all.insert(all.end(), fields_.begin(), fields_.end());
  return all;
}

void ContextLogger::Emit(Level level, std::string_view message) const {
  WriteLine(level, message, FieldRange{text_, fields_, kNoFields, kNoText});
}

void ContextLogger::Errorf(const korvel::Error& err, std::string_view message) const {
  Errorf(err.message, message);
}

void ContextLogger::Errorf(std::string_view err, std::string_view message) const {
  if (!Enabled(Level::kError)) return;
  TextFields error;
  error.Add("Error", err);
  WriteLine(Level::kError, message, FieldRange{text_, fields_, kNoFields, error});
}

void ContextLogger::Infof(std::string_view message, const Fields& extra) const {
  if (!Enabled(Level::kInfo)) return;
  WriteLine(Level::kInfo, message, FieldRange{text_, fields_, extra, kNoText});
}

void ContextLogger::Infof(std::string_view message, const TextFields& extra) const {
  if (!Enabled(Level::kInfo)) return;
  WriteLine(Level::kInfo, message, FieldRange{text_, fields_, kNoFields, extra});
}

const ContextLogger& NonContext() {
  static const ContextLogger logger;
  return logger;
}

}  // namespace korvel::logger
