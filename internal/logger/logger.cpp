#include "internal/logger/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "internal/util/json_writer.h"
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

// Lines queued by request threads and written many lines per write. spdlog's asynchronous
// logger writes and flushes each line on its own, which is the cost this avoids; it also
// reports when a line is out, which lets a reply wait for its request's lines without holding
// a thread.
//
// Who writes: a worker thread (WriteOwnLinesOnThisThread) that waits for its lines
// (AfterWritten) while nobody is writing writes the queue itself, so its reply costs no
// wake-up of another thread; lines queued meanwhile go out in the same or the next batch of
// that thread. Other threads that wait (the I/O threads, which must not stall their other
// connections on the log) have the writer thread woken, unless someone is writing already.
// Lines no one waits for (outside requests) are taken by the writer thread a short while after
// the first of them, and everything when the queue fills up or the logger stops; it thus wakes
// per batch, not per line.
thread_local bool t_writes_own_lines = false;
// Set on event-loop threads (DeferredWakes): runs a function after the events at hand.
thread_local std::move_only_function<void(std::move_only_function<void()>)>* t_defer = nullptr;
// A deferred wake of the writer thread is pending on this thread.
thread_local bool t_wake_deferred = false;
// An AwaitedLines scope is open on this thread, and it queued lines that nothing has armed the
// writer thread for yet (the scope's AfterWritten will have them written).
thread_local bool t_lines_awaited = false;
thread_local bool t_unarmed_lines = false;

class BackgroundWriter {
 public:
  explicit BackgroundWriter(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {
    thread_ = std::thread([this] { Run(); });
  }

  // Queues the line (waiting while the queue is full) and returns its sequence number.
  uint64_t Push(std::string line) {
    std::unique_lock lock(mu_);
    if (stopped_) {
      // After the stop the caller writes, still in order with what went before.
      return WriteNow(line);
    }
    if (queue_.size() >= capacity_) {
      urgent_ = true;
      lines_.notify_one();
      room_.wait(lock, [this] { return queue_.size() < capacity_ || stopped_; });
      if (stopped_) return WriteNow(line);
    }
    queue_.push_back(std::move(line));
    uint64_t sequence = ++queued_;
    if (t_writes_own_lines) {
      if (t_lines_awaited) {
        t_unarmed_lines = true;
      } else if (!armed_) {
        armed_ = true;
        lines_.notify_one();
      }
    } else if (!urgent_ && !writing_) {
      // Threads that leave the writing to the writer thread have it woken at once: one
      // wake-up per line, not a second one when they wait for it; an event-loop thread wakes
      // it once for the lines of all the events it handles in one turn.
      WakeWriter(lock);
    }
    return sequence;
  }

  // Has the writer thread take the queued lines a short while from now, unless it knows of
  // them already or they are written.
  void Arm() {
    std::lock_guard lock(mu_);
    if (armed_ || urgent_ || written_ >= queued_) return;
    armed_ = true;
    lines_.notify_one();
  }

  void AfterWritten(uint64_t sequence, std::move_only_function<void()> done) {
    std::unique_lock lock(mu_);
    if (sequence <= written_) {
      lock.unlock();
      done();
      return;
    }
    waiters_.emplace_back(sequence, std::move(done));
    // The thread writing now releases it once its line is out.
    if (writing_) return;
    if (t_writes_own_lines) {
      WriteQueued(lock, kCallerBatches);
    } else if (!urgent_) {
      WakeWriter(lock);
    }
  }

  // Writes what is queued, then ends the thread; later lines are written by their callers.
  void Stop() {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    lines_.notify_all();
    thread_.join();
  }

 private:
  // Lines no reply waits for are written this long after the first of them at the latest.
  static constexpr auto kGrace = std::chrono::milliseconds(2);
  // How many batches a thread that waits for its own line writes before it hands over.
  static constexpr int kCallerBatches = 2;

  // Wakes the writer thread for the queued lines now, or on an event-loop thread once the
  // events at hand are handled (DeferWake). May release `lock`.
  void WakeWriter(std::unique_lock<std::mutex>& lock) {
    if (t_defer != nullptr) {
      lock.unlock();
      DeferWake();
      return;
    }
    urgent_ = true;
    lines_.notify_one();
  }

  // On an event-loop thread: one wake of the writer thread for what the thread queues until
  // the events at hand are handled, unless someone writes it first.
  void DeferWake() {
    if (t_wake_deferred) return;
    t_wake_deferred = true;
    (*t_defer)([this] {
      t_wake_deferred = false;
      std::lock_guard lock(mu_);
      if (urgent_ || writing_ || written_ >= queued_) return;
      urgent_ = true;
      lines_.notify_one();
    });
  }

  // Called with the lock held, once the thread has ended.
  uint64_t WriteNow(std::string_view line) {
    std::string text(line);
    text += '\n';
    WriteOut(text);
    written_ = ++queued_;
    return written_;
  }

  static void WriteOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  // Called with the lock held and nobody writing: writes what is queued (the caller's line
  // among it) and runs the callbacks whose lines are out. A thread keeps writing while lines
  // come in, for a few batches at most; what is left then goes to the writer thread, so no
  // caller is kept from its own work for long. Returns with the lock held again.
  void WriteQueued(std::unique_lock<std::mutex>& lock, int batches) {
    writing_ = true;
    for (int i = 0; i < batches && !queue_.empty(); ++i) {
      batch_.swap(queue_);
      uint64_t upto = queued_;
      lock.unlock();
      room_.notify_all();
      text_.clear();
      for (auto& line : batch_) {
        text_ += line;
        text_ += '\n';
      }
      batch_.clear();
      WriteOut(text_);
      if (text_.capacity() > (1u << 20)) std::string().swap(text_);
      lock.lock();
      written_ = upto;
      TakeReady();
      if (!ready_.empty()) {
        lock.unlock();
        for (auto& done : ready_) done();
        ready_.clear();
        lock.lock();
      }
    }
    writing_ = false;
    if (!queue_.empty() && !urgent_) {
      urgent_ = true;
      lines_.notify_one();
    } else if (stopping_) {
      lines_.notify_all();  // the writer thread may wait for this batch to end
    }
  }

  // Moves the callbacks whose lines are out to ready_; with the lock held.
  void TakeReady() {
    for (size_t i = 0; i < waiters_.size();) {
      if (waiters_[i].first <= written_) {
        ready_.push_back(std::move(waiters_[i].second));
        waiters_[i] = std::move(waiters_.back());
        waiters_.pop_back();
      } else {
        ++i;
      }
    }
  }

  void Run() {
    std::unique_lock lock(mu_);
    while (true) {
      lines_.wait(lock, [this] { return stopping_ || urgent_ || armed_; });
      if (!stopping_ && !urgent_) {
        lines_.wait_for(lock, kGrace, [this] { return stopping_ || urgent_; });
      }
      armed_ = false;
      urgent_ = false;
      if (writing_) {
        if (!stopping_) continue;  // the writing thread empties the queue
        lines_.wait(lock, [this] { return !writing_; });
      }
      WriteQueued(lock, std::numeric_limits<int>::max());
      if (stopping_ && queue_.empty() && !writing_) break;
    }
    stopped_ = true;
    room_.notify_all();
  }

  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable lines_;
  std::condition_variable room_;
  std::vector<std::string> queue_;
  std::vector<std::pair<uint64_t, std::move_only_function<void()>>> waiters_;
  uint64_t queued_ = 0;
  uint64_t written_ = 0;
  bool armed_ = false;   // the writer thread knows of queued lines
  bool urgent_ = false;  // the queue is full, or a writing caller handed over
  bool writing_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  // Used only by the thread that is writing.
  std::vector<std::string> batch_;
  std::string text_;
  std::vector<std::move_only_function<void()>> ready_;
  std::thread thread_;
};

std::mutex g_writer_mu;
// Started once and never freed: request threads may still hold it while the process ends.
BackgroundWriter* g_writer_object = nullptr;
std::atomic<BackgroundWriter*> g_writer{nullptr};
thread_local uint64_t t_last_queued = 0;

void Emit(std::string line) {
  if (BackgroundWriter* writer = g_writer.load(std::memory_order_acquire)) {
    t_last_queued = writer->Push(std::move(line));
    return;
  }
  Sink().info(line);
}

constinit const Fields kNoFields;
constinit const TextFields kNoText;

void WriteLine(Level level, std::string_view message, const FieldRange& fields) {
  if (!Enabled(level) && level > Level::kFatal) return;
  util::Time time = util::Now();
  std::string line;
  line.reserve(256 + 48 * fields.size());
  if (g_json) {
    AppendJsonLine(line, level, message, fields, time);
  } else {
    AppendTextLine(line, level, message, fields, time);
  }
  Emit(std::move(line));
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

void StartBackground(size_t capacity) {
  std::lock_guard lock(g_writer_mu);
  if (g_writer_object != nullptr) return;
  g_writer_object = new BackgroundWriter(capacity);
  g_writer.store(g_writer_object, std::memory_order_release);
  // Lines queued when the process exits (a fatal error, the end of main) are written too.
  std::atexit([] { StopBackground(); });
}

void StopBackground() {
  std::lock_guard lock(g_writer_mu);
  if (g_writer_object != nullptr) g_writer_object->Stop();
}

uint64_t LastQueuedByThisThread() { return t_last_queued; }

void WriteOwnLinesOnThisThread() { t_writes_own_lines = true; }

DeferredWakes::DeferredWakes(std::move_only_function<void(std::move_only_function<void()>)> defer)
    : defer_(std::move(defer)), outer_(t_defer) {
  t_defer = &defer_;
}

DeferredWakes::~DeferredWakes() { t_defer = outer_; }

AwaitedLines::AwaitedLines() : outer_(t_lines_awaited) { t_lines_awaited = true; }

AwaitedLines::~AwaitedLines() {
  t_lines_awaited = outer_;
  if (!std::exchange(t_unarmed_lines, false)) return;
  if (BackgroundWriter* writer = g_writer.load(std::memory_order_acquire)) writer->Arm();
}

void AfterWritten(uint64_t sequence, std::move_only_function<void()> done) {
  t_unarmed_lines = false;  // every line of this thread up to `sequence` is waited for now
  BackgroundWriter* writer = g_writer.load(std::memory_order_acquire);
  if (writer == nullptr || sequence == 0) {
    done();
    return;
  }
  writer->AfterWritten(sequence, std::move(done));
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
  // once the queued log lines and the standard streams are written out.
  StopBackground();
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
