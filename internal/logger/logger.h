#pragma once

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

// Moves the writing of log lines to a background thread: a line is queued (the caller waits
// while `capacity` lines are queued, nothing is dropped) and written in batches. Without it
// every line is written by its caller. StopBackground writes what is queued and returns to
// writing in the caller; it also runs at process exit.
void StartBackground(size_t capacity);
void StopBackground();
// The sequence number of the last line the calling thread queued (0 when none).
uint64_t LastQueuedByThisThread();
// Runs `done` once every line up to `sequence` is written: at once when it is, else on the
// thread that writes them, so `done` must be short and must not log.
void AfterWritten(uint64_t sequence, std::move_only_function<void()> done);
// Lets AfterWritten on the calling thread write the queued lines itself when no other thread
// is writing, instead of waking the writer thread: for threads that may block (request
// workers), not for threads that serve many connections at once.
void WriteOwnLinesOnThisThread();

// The plain process log: "2006/01/02 15:04:05 message" on standard error.
void Process(std::string_view message);
[[noreturn]] void ProcessFatal(std::string_view message);

// A log entry carrying the fields of one request (or none, for NonContext()).
class ContextLogger {
 public:
  ContextLogger() = default;
  explicit ContextLogger(Fields fields) : fields_(std::move(fields)) {}

  ContextLogger WithField(std::string key, nlohmann::ordered_json value) const;

  void Errorf(const Error& err, std::string_view message) const;
  void Errorf(std::string_view err, std::string_view message) const;
  void Error(std::string_view message) const { Write(Level::kError, message, fields_); }
  void Warnf(std::string_view message) const { Write(Level::kWarn, message, fields_); }
  void Infof(std::string_view message) const { Write(Level::kInfo, message, fields_); }
  void Infof(std::string_view message, const Fields& extra) const;
  void Debugf(std::string_view message) const { Write(Level::kDebug, message, fields_); }

  const Fields& GetFields() const { return fields_; }

 private:
  Fields fields_;
};

// The process-wide logger without request fields.
const ContextLogger& NonContext();

}  // namespace korvel::logger
