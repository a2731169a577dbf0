#pragma once

// The reply records every API reply is written in: the envelope, the direct success and error
// replies and the page block of a list. The transport writes them too (a body over the limit,
// an unreachable database), so they live with it; they keep the contract namespace, where
// every API record refers to them.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace korvel::contract {

using Json = nlohmann::ordered_json;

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
};

// The reply envelope {success, data, errors}.
struct Response {
  bool success = false;
  Json data;  // null when absent
  std::optional<std::vector<ResponseError>> errors;

  bool HasErrors() const { return errors.has_value() && !errors->empty(); }
  bool GetSuccess() const { return success; }
  const Json& GetData() const { return data; }
  const std::optional<std::vector<ResponseError>>& GetErrors() const { return errors; }
  Json ToJson() const;
};

struct PaginationResponse {
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;
  Json ToJson() const;
};

// The direct error reply {error, message, details?, code}.
struct ErrorResponse {
  std::string error;
  std::string message;
  std::map<std::string, Json> details;  // left out of the JSON when empty
  int code = 0;
  Json ToJson() const;
};

// The direct success reply {message, data?}.
struct SuccessResponse {
  std::string message;
  std::optional<Json> data;
  Json ToJson() const;
};

ResponseError NewResponseError(std::string code, std::string entity, std::string cause);
Response BuildErrorResponse(std::vector<ResponseError> errors);
Response BuildSuccessResponse(Json data);

}  // namespace korvel::contract
