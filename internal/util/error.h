#pragma once

#include <expected>
#include <string>
#include <utility>

namespace korvel {

// What kind of failure an error stands for, so that callers can react to a missing row or
// a unique-index violation without comparing message texts.
enum class ErrorKind {
  kGeneric,
  kNotFound,         // the database found no row ("record not found")
  kUniqueViolation,  // a unique index refused the write; `constraint` names it
  kValidation,       // input refused by a rule
  kUnavailable,      // the database or another peer could not be reached
};

// An error value. `message` is the full text as it reaches the client or the log; wrapping
// prepends the failed step ("failed to create order: " + inner) and keeps kind and constraint.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kGeneric;
  std::string constraint;  // index name for kUniqueViolation
  std::string code;        // optional error code chosen by the layer that raised it

  Error() = default;
  explicit Error(std::string msg, ErrorKind k = ErrorKind::kGeneric)
      : message(std::move(msg)), kind(k) {}

  bool IsNotFound() const { return kind == ErrorKind::kNotFound; }
  bool IsUniqueViolation() const { return kind == ErrorKind::kUniqueViolation; }
  const std::string& What() const { return message; }
};

inline constexpr const char* kRecordNotFound = "record not found";

inline Error NotFoundError() { return Error(kRecordNotFound, ErrorKind::kNotFound); }

// A refusal of a rule: `message` the reason shown, `code` one of constants/http_errors.h,
// answered with that code's own status.
inline Error Refusal(std::string message, const char* code) {
  Error err(std::move(message));
  err.code = code;
  return err;
}

// Returns `inner` with its text prefixed by `prefix + ": "`, keeping its kind.
inline Error Wrap(std::string_view prefix, Error inner) {
  inner.message = std::string(prefix) + ": " + inner.message;
  return inner;
}

template <class T>
using Result = std::expected<T, Error>;

// Result of an operation that yields no value.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kGeneric) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}
inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

}  // namespace korvel

// Early return for the "if (!x) return Fail(x.error());" step of a Result chain:
//
//   KORVEL_TRY(auto category, categories_.GetByID(id));        // declares `category`
//   KORVEL_TRY_WRAP(auto n, repo.Count(id), "failed to count"); // the error wrapped first
//   KORVEL_CHECK(categories_.Update(category));                // a Status step
//
// The declared value is moved out of the Result; the enclosing function returns a Result or
// a Status.
#define KORVEL_CONCAT_INNER(a, b) a##b
#define KORVEL_CONCAT(a, b) KORVEL_CONCAT_INNER(a, b)
#define KORVEL_TRY_IMPL(tmp, decl, expr, wrap)                   \
  auto tmp = (expr);                                             \
  if (!tmp) return ::korvel::Fail(wrap(std::move(tmp).error())); \
  decl = std::move(*tmp)
#define KORVEL_TRY(decl, expr) \
  KORVEL_TRY_IMPL(KORVEL_CONCAT(korvel_try_, __LINE__), decl, expr, ::korvel::detail::Same)
#define KORVEL_TRY_WRAP(decl, expr, prefix)                         \
  KORVEL_TRY_IMPL(KORVEL_CONCAT(korvel_try_, __LINE__), decl, expr, \
                  ::korvel::detail::WrapWith{prefix})
#define KORVEL_CHECK(expr)                                     \
  do {                                                         \
    if (auto korvel_status = (expr); !korvel_status) {         \
      return ::korvel::Fail(std::move(korvel_status).error()); \
    }                                                          \
  } while (false)
#define KORVEL_CHECK_WRAP(expr, prefix)                                                \
  do {                                                                                 \
    if (auto korvel_status = (expr); !korvel_status) {                                 \
      return ::korvel::Fail(::korvel::Wrap(prefix, std::move(korvel_status).error())); \
    }                                                                                  \
  } while (false)

namespace korvel::detail {
inline Error Same(Error err) { return err; }
struct WrapWith {
  std::string_view prefix;
  Error operator()(Error err) const { return Wrap(prefix, std::move(err)); }
};
}  // namespace korvel::detail
