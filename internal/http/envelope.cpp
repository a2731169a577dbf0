/*
 * Builds the reply records and turns them into JSON trees; the envelope is assembled by hand, the
 * direct replies through their field lists.
 */
#include "internal/http/envelope.h"

namespace korvel::contract {

Json Response::ToJson() const {
  Json out = Json::object();
  out["success"] = success;
  out["data"] = GetData();
  if (errors.has_value()) {
    Json list = Json::array();
    for (const auto& e : *errors) {
      Json item = Json::object();
      item["code"] = e.code;
      item["entity"] = e.entity;
      item["cause"] = e.cause;
      list.push_back(std::move(item));
    }
    out["errors"] = std::move(list);
  } else {
    // An engaged but empty list takes the branch above and gives [], so null means no list was
    // set.
    out["errors"] = nullptr;
  }
  return out;
}

// Text that is set wins over the tree and is parsed anew on each call; malformed text throws.
Json Response::GetData() const { return data_text.empty() ? data : Json::parse(data_text); }

Json ErrorResponse::ToJson() const { return fields::ToJson(*this); }

Json SuccessResponse::ToJson() const {
  if (data.has_value() && data->is_null()) {
    // An optional holding JSON null still counts as set, so a copy with nullopt is written
    // instead.
    SuccessResponse without_data{message, std::nullopt};
    return fields::ToJson(without_data);
  }
  return fields::ToJson(*this);
}

ResponseError NewResponseError(std::string code, std::string entity, std::string cause) {
  return ResponseError{std::move(code), std::move(entity), std::move(cause)};
}

Response BuildErrorResponse(std::vector<ResponseError> errors) {
  Response r;
  r.success = false;
  r.errors = std::move(errors);
  return r;
}

Response BuildSuccessResponse(Json data) {
  Response r;
  r.success = true;
  r.data = std::move(data);
  return r;
}

}  // namespace korvel::contract
