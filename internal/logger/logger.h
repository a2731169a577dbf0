#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/util/error.h"

namespace korvel::logger {

enum class Level { kPanic = 0, kFatal, kError, kWarn, kInfo, kDebug, kTrace };

// Named values attached to a log line, kept in the order they were added.
using Fields = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

// Text fields with names that live as long as the process (string literals), their values kept
// in one buffer: the fields of a request cost one allocation instead of two per field.
class TextFields {
 public:
  static constexpr size_t kCapacity = 16;

  // Appends a field; `name` must outlive every copy of this object. Beyond kCapacity fields
  // the rest are dropped (no caller comes near it).
  void Add(std::string_view name, std::string_view value);
  // Room for `bytes` of values, so that the Adds that follow do not reallocate.
  void Reserve(size_t bytes) { values_.reserve(bytes); }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view Name(size_t i) const { return names_[i]; }
  std::string_view Value(size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(values_).substr(begin, ends_[i] - begin);
  }

 private:
  std::array<std::string_view, kCapacity> names_{};
  std::array<uint32_t, kCapacity> ends_{};
  size_t count_ = 0;
  std::string values_;
};

// Accepts "panic", "fatal", "error", "warn", "warning", "info", "debug", "trace" in any case.
Result<Level> ParseLevel(std::string_view name);

// Configures the process logger: lines at `level_name` and above go to standard output, as
// JSON objects when `format` is exactly "json", as key=value text otherwise. An unknown or
// empty level ends the process with a fatal line (exit status 1).
void Setup(std::string_view level_name, std::string_view format);

bool Enabled(Level level);
void Write(Level level, std::string_view message, const Fields& fields);
// As Write with `fields` followed by `extra`, without joining them first.
void Write(Level level, std::string_view message, const Fields& fields, const Fields& extra);

// Lines are written to standard output by the thread that logs them, one write(2) per line,
// or, inside an AwaitedLines scope, all the scope's lines in one write when AfterWritten (or
// the scope's end) asks for them.

// The number of lines the calling thread has logged so far.
uint64_t LastQueuedByThisThread();
// Writes the lines the calling thread logged up to `sequence` (all it has kept back), then runs
// `done` on this thread: a reply passed as `done` leaves only once its request's lines are out.
void AfterWritten(uint64_t sequence, std::move_only_function<void()> done);

// While it lives, the calling thread keeps the lines it logs, to be written together by the
// AfterWritten that releases the request's reply (one write for the request, not one per
// line); lines nothing asked for are written when the scope ends.
class AwaitedLines {
 public:
  AwaitedLines();
  ~AwaitedLines();
  AwaitedLines(const AwaitedLines&) = delete;
  AwaitedLines& operator=(const AwaitedLines&) = delete;

 private:
  bool outer_;
};

// The plain process log: "2006/01/02 15:04:05 message" on standard error.
void Process(std::string_view message);
[[noreturn]] void ProcessFatal(std::string_view message);

// A log entry carrying the fields of one request (or none, for NonContext()).
// Its fields are the text fields first, then the others.
class ContextLogger {
 public:
  ContextLogger() = default;
  explicit ContextLogger(Fields fields) : fields_(std::move(fields)) {}
  explicit ContextLogger(TextFields text) : text_(std::move(text)) {}

  ContextLogger WithField(std::string key, nlohmann::ordered_json value) const;

  void Errorf(const Error& err, std::string_view message) const;
  void Errorf(std::string_view err, std::string_view message) const;
  void Error(std::string_view message) const { Emit(Level::kError, message); }
  void Warnf(std::string_view message) const { Emit(Level::kWarn, message); }
  void Infof(std::string_view message) const { Emit(Level::kInfo, message); }
  void Infof(std::string_view message, const Fields& extra) const;
  void Infof(std::string_view message, const TextFields& extra) const;
  void Debugf(std::string_view message) const { Emit(Level::kDebug, message); }

  // All fields of the entry, in order.
  Fields GetFields() const;

 private:
  void Emit(Level level, std::string_view message) const;

  TextFields text_;
  Fields fields_;
};

// The process-wide logger without request fields.
const ContextLogger& NonContext();

}  // namespace korvel::logger
