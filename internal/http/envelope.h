#pragma once

// The reply records every API reply is written in: the envelope and the direct success and
// error replies (the page block of a list is util/reply_types.h). The transport writes them too
// (a body over the limit, an unreachable database), so they live with it; they keep the
// contract namespace, where every API record refers to them.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/util/fields.h"
#include "internal/util/reply_types.h"

namespace korvel::contract {

// One entry of the `errors` list of the envelope.
struct ResponseError {
  std::string code;
  std::string entity;
  std::string cause;

  const std::string& GetCode() const { return code; }
  const std::string& GetEntity() const { return entity; }
  const std::string& GetCause() const { return cause; }
  // "code: entity: cause", the form used when an entry is logged.
  std::string String() const { return code + ": " + entity + ": " + cause; }

  static constexpr auto Fields() {
    return std::tuple{fields::Key("code", &ResponseError::code),
                      fields::Key("entity", &ResponseError::entity),
                      fields::Key("cause", &ResponseError::cause)};
  }
};

// The reply envelope {success, data, errors}.
struct Response {
  bool success = false;
  Json data;  // null when absent
  // The data already written as JSON text (a record's reply, see BuildSuccessResponse); when
  // set, it is the data and `data` stays null.
  std::string data_text;
  std::optional<std::vector<ResponseError>> errors;

  bool HasErrors() const { return errors.has_value() && !errors->empty(); }
  bool GetSuccess() const { return success; }
  // The data as a tree, read back from data_text when it is set.
  Json GetData() const;
  const std::optional<std::vector<ResponseError>>& GetErrors() const { return errors; }
  Json ToJson() const;
};

// The direct error reply {error, message, details?, code}.
struct ErrorResponse {
  std::string error;
  std::string message;
  std::map<std::string, Json> details;  // left out of the JSON when empty
  int code = 0;
  static constexpr auto Fields() {
    using R = ErrorResponse;
    return std::tuple{fields::Key("error", &R::error), fields::Key("message", &R::message),
                      fields::Key("details", &R::details).OmitEmpty(),
                      fields::Key("code", &R::code)};
  }
  Json ToJson() const;
};

// The direct success reply {message, data?}.
struct SuccessResponse {
  std::string message;
  std::optional<Json> data;  // left out when absent or null
  static constexpr auto Fields() {
    return std::tuple{fields::Key("message", &SuccessResponse::message),
                      fields::Key("data", &SuccessResponse::data).OmitEmpty().AnyValue()};
  }
  Json ToJson() const;
};

ResponseError NewResponseError(std::string code, std::string entity, std::string cause);
Response BuildErrorResponse(std::vector<ResponseError> errors);
Response BuildSuccessResponse(Json data);
// A record or a list of records as the data, written as reply text at once rather than built
// into a tree that is only written out.
template <fields::HasFields R>
Response BuildSuccessResponse(const R& record) {
  Response r;
  r.success = true;
  r.data_text = fields::ToJsonText(record);
  return r;
}
template <fields::HasFields R>
Response BuildSuccessResponse(const std::vector<R>& records) {
  Response r;
  r.success = true;
  r.data_text = fields::ToJsonText(records);
  return r;
}

}  // namespace korvel::contract
