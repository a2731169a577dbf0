// The reply envelope, the direct reply shapes and the status rule of error codes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/http/reply.h"

namespace {

using korvel::contract::BuildErrorResponse;
using korvel::contract::BuildSuccessResponse;
using korvel::contract::ErrorResponse;
using korvel::contract::Json;
using korvel::contract::NewResponseError;
using korvel::contract::Response;
using korvel::contract::ResponseError;
using korvel::contract::SuccessResponse;

struct Written {
  int status;
  std::string body;
};

// Sends the envelope through HandleResponse with an empty request and returns just what the tests
// compare. The written flag is checked here, so each caller also proves that a reply was produced.
Written Handle(const Response& envelope) {
  korvel::http::Request req;
  korvel::http::Response res;
  korvel::util::HandleResponse(res, req, envelope, "ResponseTest::Handle");
  EXPECT_TRUE(res.written);
  return {res.status, res.body};
}

struct StatusCase {
  const char* name;
  std::vector<const char*> codes;  // codes of the entries, first one first
  int status;
};

TEST(HandleResponse, FirstErrorCodeDecidesTheStatus) {
  // The codes 303, 304, 305 and 310 give 400 and the other codes in the table give 500. Even "404"
  // gives 500, so a code is not read as an HTTP status.
  const StatusCase cases[] = {
      {"missing input", {"303"}, 400},
      {"declared rules", {"304"}, 400},
      {"out of range", {"305"}, 400},
      {"bad format", {"310"}, 400},
      {"service failure", {"900"}, 500},
      {"first entry wins over a later 900", {"310", "900"}, 400},
      {"first entry wins over a later 310", {"900", "310"}, 500},
      {"self-naming family internal_error", {"internal_error"}, 500},
      {"self-naming family invalid_request", {"invalid_request"}, 500},
      {"self-naming family invalid_id", {"invalid_id"}, 500},
      {"payment method code", {"PAYMENT_METHOD_NOT_FOUND"}, 500},
      {"unknown code", {"404"}, 500},
      {"empty code", {""}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ResponseError> errors;
    // Entity and cause are the same for each entry, which leaves the codes and their order as the
    // only thing that can change the status.
    for (const char* code : c.codes) errors.push_back(NewResponseError(code, "request", "why"));
    EXPECT_EQ(Handle(BuildErrorResponse(errors)).status, c.status);
  }
}

TEST(HandleResponse, SuccessWithoutDataIsNullDataAndNullErrors) {
  Written w = Handle(BuildSuccessResponse(nullptr));
  EXPECT_EQ(w.status, 200);
  // Comparing the raw text also fixes the key order and shows that data and errors are written as
  // null rather than left out.
  EXPECT_EQ(w.body, R"({"success":true,"data":null,"errors":null})");
}

TEST(HandleResponse, SuccessCarriesTheRecordAndIgnoresErrorCodes) {
  Json record = Json::object();
  record["id"] = "x";
  record["total"] = 15.4;
  Written w = Handle(BuildSuccessResponse(record));
  EXPECT_EQ(w.status, 200);
  EXPECT_EQ(w.body, R"({"success":true,"data":{"id":"x","total":15.4},"errors":null})");

  // `success` is looked at first: entries beside it do not change the status.
  Response odd = BuildSuccessResponse(record);
  odd.errors = std::vector<ResponseError>{NewResponseError("900", "x", "y")};
  EXPECT_EQ(Handle(odd).status, 200);
}

TEST(HandleResponse, OneMissingInputEntryIsWrittenExactly) {
  Written w =
      Handle(BuildErrorResponse({NewResponseError("303", "request", "Invalid request body")}));
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(w.body, R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request",)"
                    R"("cause":"Invalid request body"}]})");
}

TEST(HandleResponse, AllEntriesAreWrittenInOrder) {
  Written w = Handle(BuildErrorResponse({NewResponseError("310", "request", "Invalid ID"),
                                         NewResponseError("900", "category_service", "boom")}));
  auto body = Json::parse(w.body);
  ASSERT_EQ(body["errors"].size(), 2u);
  EXPECT_EQ(body["errors"][0]["code"], "310");
  EXPECT_EQ(body["errors"][1]["entity"], "category_service");
  EXPECT_EQ(body["errors"][1]["cause"], "boom");
}

TEST(HandleResponse, FailureWithoutEntriesIsAnInternalError) {
  // An empty list makes HasErrors() false although the envelope is still a failure, so the status
  // cannot be chosen from HasErrors() alone.
  Response empty = BuildErrorResponse({});
  EXPECT_FALSE(empty.HasErrors());
  EXPECT_EQ(Handle(empty).status, 500);
}

TEST(WriteResponse, KeepsTheGivenStatusAndKeyOrder) {
  korvel::http::Request req;
  korvel::http::Response res;
  Json data = Json::object();
  // The keys are added in reverse alphabetical order, so a JSON type that sorted its keys would
  // fail the text comparison below.
  data["zeta"] = 1;
  data["alpha"] = 2;
  korvel::util::WriteResponse(res, req, BuildSuccessResponse(data), 201, "Test::Write");
  EXPECT_EQ(res.status, 201);
  EXPECT_EQ(res.body, R"({"success":true,"data":{"zeta":1,"alpha":2},"errors":null})");
}

// A cause may quote client input (a binder's error echoing the body); bytes that are not
// UTF-8 must not cost the client its envelope.
TEST(WriteResponse, CauseWithInvalidUtf8StillGivesTheEnvelope) {
  korvel::http::Request req;
  korvel::http::Response res;
  // The byte 0xFF can't occur in valid UTF-8. The reply is expected to hold U+FFFD in its place,
  // which is the three bytes EF BF BD.
  auto envelope = BuildErrorResponse({NewResponseError("303", "request", "bad byte \xff here")});
  korvel::util::HandleResponse(res, req, envelope, "Test::Write");
  EXPECT_EQ(res.status, 400);
  ASSERT_FALSE(res.body.empty());
  auto body = Json::parse(res.body);
  EXPECT_EQ(body["success"], false);
  EXPECT_EQ(body["errors"][0]["code"], "303");
  EXPECT_EQ(body["errors"][0]["cause"], "bad byte \xEF\xBF\xBD here");
}

// Money is a double in memory; an integral amount is written without a fraction and others in
// their shortest form, in envelopes and direct replies alike.
TEST(WriteResponse, DoublesInTheirShortestForm) {
  korvel::http::Request req;
  Json data = Json::object();
  data["price"] = 5.0;
  data["tax_rate"] = 0.1;
  // The sum of these two doubles is not exactly 0.3, and 0.30000000000000004 is the shortest
  // decimal that reads back as the same double.
  data["sum"] = 0.1 + 0.2;
  data["items"] = Json::array({Json{{"amount", 100.0}}, Json{{"amount", -2.5}}});
  data["count"] = 3;
  korvel::http::Response enveloped;
  korvel::util::WriteResponse(enveloped, req, BuildSuccessResponse(data), 200, "Test::Write");
  EXPECT_EQ(enveloped.body,
            R"({"success":true,"data":{"price":5,"tax_rate":0.1,"sum":0.30000000000000004,)"
            R"("items":[{"amount":100},{"amount":-2.5}],"count":3},"errors":null})");
  korvel::http::Response direct;
  korvel::util::WriteJSON(direct, 200, data);
  // The first 12 characters end with the quote that opens the next key, so a price written as 5.0
  // would not match.
  EXPECT_EQ(direct.body.substr(0, 12), R"({"price":5,")");
}

// What a reply body held when it was built as a tree and dumped by the JSON library: integral
// doubles turned into integers first, then a compact dump with invalid UTF-8 replaced.
std::string LibraryText(Json value) {
  // A lambda cannot refer to itself by name, so it receives itself as the first argument in order
  // to recurse.
  auto integral = [](auto& self, Json& v) -> void {
    if (v.is_number_float()) {
      double d = v.get<double>();
      // Finiteness is tested before anything else, and the bound keeps the cast to int64_t in
      // range. 9007199254740991.0 becomes an integer while 9007199254740992.0 stays a double.
      // Negative zero passes all three tests and becomes plain 0.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) {
        v = static_cast<int64_t>(d);
      }
    } else if (v.is_structured()) {
      // Iterating an object by reference visits its values, so nested numbers are converted in
      // place and the keys stay as they are.
      for (auto& item : v) self(self, item);
    }
  };
  integral(integral, value);
  // An indent of -1 gives the compact form, and false leaves non-ASCII text as it is instead of
  // escaping it. The replace handler matters for the invalid UTF-8 cases, since the library's
  // default is to throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The reply writer walks the tree itself; every awkward value must come out byte for byte as
// the library wrote it, in envelopes and direct replies alike.
TEST(ReplyJson, WritesWhatTheLibraryWrote) {
  struct Case {
    const char* name;
    Json value;
  };
  // The numbers sit on both sides of the integer conversion: 2^53 and 1e300 remain doubles, 5e-324
  // is not integral, and NaN and infinity, which JSON can't express, are dumped as null. Strings
  // holding a NUL are given a length so that they are not cut off.
  const std::vector<Case> cases = {
      {"quotes and backslashes", Json{{"k\"ey", "say \"hi\" \\ back"}}},
      {"control bytes", Json{{"ctl", std::string("a\x01\x1f\b\f\n\r\t\x7f", 10)}}},
      {"nul byte", Json{{"nul", std::string("a\0b", 3)}}},
      {"non-ASCII", Json{{"name", "café ☕ 日本"}, {"ключ", "значение"}}},
      {"invalid UTF-8", Json{{"bad\xff", "x \xc3 y \xfe"}}},
      {"large numbers", Json{{"i64", INT64_MIN},
                             {"u64", UINT64_MAX},
                             {"big", 1e300},
                             {"2^53", 9007199254740992.0},
                             {"under 2^53", 9007199254740991.0},
                             {"tiny", 5e-324},
                             {"neg zero", -0.0},
                             {"fraction", -1234.5678}}},
      {"not finite", Json{{"nan", std::nan("")}, {"inf", INFINITY}}},
      {"null, empty and nested", Json{{"null", nullptr},
                                      {"", ""},
                                      {"obj", Json::object()},
                                      {"arr", Json::array()},
                                      {"deep", Json::array({Json::array({1.0, 2.5}), false})}}},
      {"scalar", Json(2.0)},
      {"string alone", Json("just text")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the bare value first and then the same value inside an envelope, because both paths
    // must give the library's text.
    EXPECT_EQ(korvel::util::ReplyJson(c.value), LibraryText(c.value));
    korvel::http::Request req;
    korvel::http::Response res;
    korvel::util::WriteResponse(res, req, BuildSuccessResponse(c.value), 200, "Test::Write");
    EXPECT_EQ(res.body, LibraryText(BuildSuccessResponse(c.value).ToJson()));
  }
  auto failed = BuildErrorResponse(
      {NewResponseError("303", "req\"uest", "bad \xff \"x\"\n"), NewResponseError("", "", "")});
  korvel::http::Request req;
  korvel::http::Response res;
  korvel::util::WriteResponse(res, req, failed, 400, "Test::Write");
  EXPECT_EQ(res.body, LibraryText(failed.ToJson()));
  Response empty_errors = BuildErrorResponse({});
  // Writes into the same response a second time, so the comparison below also requires the new
  // body to replace the earlier one rather than be appended to it.
  korvel::util::WriteResponse(res, req, empty_errors, 500, "Test::Write");
  EXPECT_EQ(res.body, LibraryText(empty_errors.ToJson()));
}

TEST(ResponseError, TextFormIsCodeEntityCause) {
  EXPECT_EQ(NewResponseError("900", "category_service", "record not found").String(),
            "900: category_service: record not found");
  // An empty entity keeps both separators, which leaves two colons with a space between them.
  EXPECT_EQ(NewResponseError("900", "", "boom").String(), "900: : boom");
}

TEST(ErrorResponse, DetailsKeyOnlyWhenThereAreDetails) {
  // Empty details drop the key altogether, while code is written even when it is 0, as the last
  // case of this test shows.
  ErrorResponse plain{"error", "invalid token", {}, 401};
  EXPECT_EQ(plain.ToJson().dump(), R"({"error":"error","message":"invalid token","code":401})");

  ErrorResponse detailed{"validation_error", "email is required", {}, 400};
  detailed.details["error_code"] = "303";
  detailed.details["entity"] = "auth_handler";
  auto json = detailed.ToJson();
  // Collects the top-level keys to fix their order. The entries inside details are looked up by
  // name, so their order is left open.
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"error", "message", "details", "code"}));
  EXPECT_EQ(json["details"]["error_code"], "303");
  EXPECT_EQ(json["details"]["entity"], "auth_handler");

  ErrorResponse no_code{"boom", "", {}, 0};
  EXPECT_EQ(no_code.ToJson().dump(), R"({"error":"boom","message":"","code":0})");
}

TEST(SuccessResponse, DataKeyOnlyWhenThereIsData) {
  // std::nullopt leaves the data key out, unlike the envelope, which writes it as null.
  EXPECT_EQ((SuccessResponse{"done", std::nullopt}).ToJson().dump(), R"({"message":"done"})");
  Json data = Json::object();
  data["id"] = 7;
  EXPECT_EQ((SuccessResponse{"done", data}).ToJson().dump(),
            R"({"message":"done","data":{"id":7}})");
}

TEST(PaginationResponse, KeysInOrder) {
  // The values are given by position as total, page, limit and page count. The 41 records at 10 a
  // page need 5 pages, and that count is passed in rather than computed by ToJson.
  korvel::contract::PaginationResponse page{41, 2, 10, 5};
  EXPECT_EQ(page.ToJson().dump(), R"({"total_count":41,"page":2,"limit":10,"total_pages":5})");
}

}  // namespace
