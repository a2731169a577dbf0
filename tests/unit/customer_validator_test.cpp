/*
 * Checks how customer requests are cleaned up and judged before they are used. Each test builds a
 * request, passes it to a validator from NewCustomerValidator and looks at two results: the
 * returned Status, flattened by Of into a code and a message, and the request itself, which the
 * validator rewrites in place. The expected outcomes show two stages. Tag rules run first and
 * report their failures together under VALIDATION_ERROR, one Line per field; only then do the
 * trimmed values meet rules with codes of their own, such as INVALID_NAME.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/customer.h"
#include "internal/validator/customer_validator.h"

namespace korvel {
namespace {

// Builds one line of a tag failure. Line("CreateCustomerRequest", "Name", "required") gives "Key:
// 'CreateCustomerRequest.Name' Error:Field validation for 'Name' failed on the 'required' tag".
// There is no trailing newline; where two fields fail, the expected text joins the lines with
// "\n".
std::string Line(const std::string& record, const std::string& field, const std::string& tag) {
  return "Key: '" + record + "." + field + "' Error:Field validation for '" + field +
         "' failed on the '" + tag + "' tag";
}

// A default-constructed Outcome means success, which is why passing rows in the tables are written
// as {}.
struct Outcome {
  std::string code;  // "" when the request passes
  std::string message;
};

// The error is read only after the status has tested false, because a successful status holds
// none.
Outcome Of(const Status& s) {
  if (s) return {};
  return {s.error().code, s.error().message};
}

// Outer spaces and tabs go, inner ones stay. Only the email is lower-cased; the name and the
// address keep their capitals.
TEST(CustomerValidatorTest, CreateNormalisesInPlace) {
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  contract::CreateCustomerRequest req;
  req.name = "  Ann Lee \t";
  req.email = "Ann.Lee@Example.COM";
  req.phone = " 0812 ";
  req.address = "  Main Street 1  ";
  ASSERT_TRUE(v->ValidateCreateCustomerRequest(req));
  EXPECT_EQ(req.name, "Ann Lee");
  EXPECT_EQ(req.email, "ann.lee@example.com");
  EXPECT_EQ(req.phone, "0812");
  EXPECT_EQ(req.address, "Main Street 1");
}

TEST(CustomerValidatorTest, CreateTrimsUnicodeWhiteSpace) {
  struct Case {
    const char* given;
    const char* want;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: written in one
  // piece, "\xA0Ann" would read the A as part of the escape. Adjacent literals are joined only
  // after the escapes are resolved.
  const std::vector<Case> cases = {
      {"\xC2\xA0"
       "Ann\xC2\xA0",
       "Ann"},                                          // NO-BREAK SPACE
      {"\xE2\x80\x83 Ann Lee\xE3\x80\x80", "Ann Lee"},  // EM SPACE, IDEOGRAPHIC SPACE
      {"\xC2\x85"
       "Ann\xE2\x80\xA8",
       "Ann"},                               // NEL, LINE SEPARATOR
      {"Ann\xC2\xA0Lee", "Ann\xC2\xA0Lee"},  // inner spaces stay
      {"\xC3\xA9"
       "mile\xC2\xA0",
       "\xC3\xA9"
       "mile"},  // letters next to spaces stay
  };
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  for (const auto& c : cases) {
    contract::CreateCustomerRequest req;
    req.name = c.given;
    // The same text goes into the phone, so one table covers the trimming of a required and of an
    // optional field.
    req.phone = std::string(c.given);
    ASSERT_TRUE(v->ValidateCreateCustomerRequest(req)) << c.given;
    EXPECT_EQ(req.name, c.want) << c.given;
    EXPECT_EQ(req.phone, c.want) << c.given;
  }
}

TEST(CustomerValidatorTest, CreateRulesInOrder) {
  struct Case {
    const char* label;
    contract::CreateCustomerRequest req;
    Outcome want;
  };
  // Parameters left out stay nullopt, so a row sets only the fields it is about and the absent
  // ones trigger no rule.
  auto make = [](std::string name, std::optional<std::string> email = std::nullopt,
                 std::optional<std::string> phone = std::nullopt,
                 std::optional<std::string> address = std::nullopt) {
    contract::CreateCustomerRequest r;
    r.name = std::move(name);
    r.email = std::move(email);
    r.phone = std::move(phone);
    r.address = std::move(address);
    return r;
  };
  const std::string r = "CreateCustomerRequest";
  // Lengths are measured after trimming: 20 digits with two leading spaces are 22 bytes but pass.
  // An empty phone is skipped, while one made of spaces is refused. "   " as a name satisfies the
  // required tag and fails only in the second stage, which stops at its first failure: a blank
  // name hides the 30-digit phone.
  const std::vector<Case> cases = {
      {"missing name", make(""), {"VALIDATION_ERROR", Line(r, "Name", "required")}},
      {"bad email beside missing name",
       make("", "not-an-address"),
       {"VALIDATION_ERROR", Line(r, "Name", "required") + "\n" + Line(r, "Email", "email")}},
      {"spaces only", make("   "), {"INVALID_NAME", "name cannot be empty or whitespace only"}},
      {"name of 256 bytes",
       make(std::string(256, 'a')),
       {"INVALID_NAME", "name cannot exceed 255 characters"}},
      // 128 two-byte characters are 256 bytes: the limit counts bytes.
      {"multibyte name over the byte limit",
       make([] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\xC3\xA9";
         return s;
       }()),
       {"INVALID_NAME", "name cannot exceed 255 characters"}},
      {"phone of 21 digits",
       make("Ann", std::nullopt, std::string(21, '1')),
       {"INVALID_PHONE", "phone cannot exceed 20 characters"}},
      {"phone of spaces",
       make("Ann", std::nullopt, "   "),
       {"INVALID_PHONE", "phone cannot be empty or whitespace only"}},
      {"phone of 20 digits within spaces",
       make("Ann", std::nullopt, "  " + std::string(20, '1')),
       {}},
      {"empty phone is skipped", make("Ann", std::nullopt, ""), {}},
      {"address of 501 bytes",
       make("Ann", std::nullopt, std::nullopt, std::string(501, 'x')),
       {"INVALID_ADDRESS", "address cannot exceed 500 characters"}},
      {"address of spaces",
       make("Ann", std::nullopt, std::nullopt, " \n "),
       {"INVALID_ADDRESS", "address cannot be empty or whitespace only"}},
      // NO-BREAK SPACE, EM SPACE and IDEOGRAPHIC SPACE are white space too.
      {"name of unicode spaces",
       make("\xC2\xA0\xE2\x80\x83\xE3\x80\x80"),
       {"INVALID_NAME", "name cannot be empty or whitespace only"}},
      {"address of a no-break space",
       make("Ann", std::nullopt, std::nullopt, "\xC2\xA0"),
       {"INVALID_ADDRESS", "address cannot be empty or whitespace only"}},
      {"name fails before phone",
       make(" ", std::nullopt, std::string(30, '1')),
       {"INVALID_NAME", "name cannot be empty or whitespace only"}},
  };
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  // The row is copied because the validator changes the request it is given and the table is
  // const.
  for (auto c : cases) {
    auto got = Of(v->ValidateCreateCustomerRequest(c.req));
    EXPECT_EQ(got.code, c.want.code) << c.label;
    EXPECT_EQ(got.message, c.want.message) << c.label;
  }
}

TEST(CustomerValidatorTest, UpdateRules) {
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  const std::string r = "UpdateCustomerRequest";

  // With no field set there is nothing to update, which has its own code rather than a tag
  // failure.
  contract::UpdateCustomerRequest none;
  EXPECT_EQ(Of(v->ValidateUpdateCustomerRequest(none)).code, "MISSING_FIELDS");
  EXPECT_EQ(Of(v->ValidateUpdateCustomerRequest(none)).message,
            "at least one field must be provided for update");

  // Presence counts, not truth: is_active set to false is a real change and is enough on its own.
  contract::UpdateCustomerRequest only_flag;
  only_flag.is_active = false;
  EXPECT_TRUE(v->ValidateUpdateCustomerRequest(only_flag));

  // In an update a name may be left out, but one that is given must not be empty, so the failing
  // tag is "min" and not "required".
  contract::UpdateCustomerRequest empty_name;
  empty_name.name = "";
  auto got = Of(v->ValidateUpdateCustomerRequest(empty_name));
  EXPECT_EQ(got.code, "VALIDATION_ERROR");
  EXPECT_EQ(got.message, Line(r, "Name", "min"));

  // Two spaces satisfy the minimum length, then trim to nothing, so the failure comes from the
  // second stage with a different code.
  contract::UpdateCustomerRequest blank_name;
  blank_name.name = "  ";
  EXPECT_EQ(Of(v->ValidateUpdateCustomerRequest(blank_name)).code, "INVALID_NAME");

  contract::UpdateCustomerRequest mixed;
  mixed.name = " Bob ";
  mixed.email = "Bob@Example.com";
  ASSERT_TRUE(v->ValidateUpdateCustomerRequest(mixed));
  EXPECT_EQ(mixed.name, "Bob");
  EXPECT_EQ(mixed.email, "bob@example.com");
}

TEST(CustomerValidatorTest, ListRules) {
  struct Case {
    int64_t page;
    int64_t limit;
    std::string search;
    std::string sort_by;
    std::string sort_order;
    Outcome want;
  };
  const std::string r = "ListCustomersRequest";
  // Limit 100 passes and 500 does not; page 0 and limit 0 are reported together, in that order. An
  // empty sort field or order is accepted as "not given". The last search is 104 bytes long but
  // 100 after trimming, so it passes.
  const std::vector<Case> cases = {
      {1, 10, "", "", "", {}},
      {1, 100, "ann", "name", "desc", {}},
      {1, 500, "", "", "", {"VALIDATION_ERROR", Line(r, "Limit", "max")}},
      {0,
       0,
       "",
       "",
       "",
       {"VALIDATION_ERROR", Line(r, "Page", "min") + "\n" + Line(r, "Limit", "min")}},
      {1, 10, "", "phone", "", {"VALIDATION_ERROR", Line(r, "SortBy", "oneof")}},
      {1, 10, "", "name", "up", {"VALIDATION_ERROR", Line(r, "SortOrder", "oneof")}},
      {1,
       10,
       std::string(101, 's'),
       "",
       "",
       {"INVALID_SEARCH", "search term cannot exceed 100 characters"}},
      {1, 10, "  " + std::string(100, 's') + "  ", "", "", {}},
  };
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  for (const auto& c : cases) {
    contract::ListCustomersRequest req;
    req.page = c.page;
    req.limit = c.limit;
    req.search = c.search;
    req.sort_by = c.sort_by;
    req.sort_order = c.sort_order;
    auto got = Of(v->ValidateListCustomersRequest(req));
    EXPECT_EQ(got.code, c.want.code) << c.page << "/" << c.limit << "/" << c.sort_by;
    EXPECT_EQ(got.message, c.want.message);
  }

  // Page and limit are left at the defaults of the struct, so this also requires those defaults to
  // pass validation.
  contract::ListCustomersRequest trimmed;
  trimmed.search = "  0812 ";
  ASSERT_TRUE(v->ValidateListCustomersRequest(trimmed));
  EXPECT_EQ(trimmed.search, "0812");
}

// A customer_id that was left untouched counts as missing; any freshly generated id satisfies the
// rule, since no lookup takes place here.
TEST(CustomerValidatorTest, SetDefaultNeedsCustomer) {
  const std::unique_ptr<validator::CustomerValidator> v = validator::NewCustomerValidator();
  contract::SetDefaultCustomerRequest req;
  auto got = Of(v->ValidateSetDefaultCustomerRequest(req));
  EXPECT_EQ(got.code, "VALIDATION_ERROR");
  EXPECT_EQ(got.message, Line("SetDefaultCustomerRequest", "CustomerID", "required"));
  req.customer_id = util::Uuid::NewV4();
  EXPECT_TRUE(v->ValidateSetDefaultCustomerRequest(req));
}

}  // namespace
}  // namespace korvel
