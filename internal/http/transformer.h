/*
 * Declares an interface for writing success and error replies, with one implementation that holds
 * no state. Callers can depend on Transformer alone and pass the reply to be filled.
 */
#pragma once

#include <optional>
#include <string>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/util/error.h"

namespace korvel::util {

// Writes the transformer object: {success true, message, data} or
// {success false, message, error?}.
class Transformer {
 public:
  // Virtual so that deleting an implementation through a Transformer pointer runs its own
  // destructor.
  virtual ~Transformer() = default;
  virtual void Success(http::Response& res, int status, const std::string& message,
                       const contract::Json& data) const = 0;
  virtual void Error(http::Response& res, int status, const std::string& message,
                     const std::optional<korvel::Error>& err) const = 0;
};

// Has no fields and only const methods, so one instance can serve many replies.
class ResponseTransformer final : public Transformer {
 public:
  void Success(http::Response& res, int status, const std::string& message,
               const contract::Json& data) const override;
  void Error(http::Response& res, int status, const std::string& message,
             const std::optional<korvel::Error>& err) const override;
};

}  // namespace korvel::util
