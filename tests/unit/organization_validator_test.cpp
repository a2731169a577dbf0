/*
 * Checks the organization validator's rules for create, update and list requests through tables of
 * cases. A case changes a request that is otherwise valid or empty, the validator runs on it, and
 * Check flattens the returned status into a message and a code that can be compared with the row.
 * Success is a pair of empty strings. The tables also pin the order of the rules, since the
 * validator reports just the first failure, and the fact that lengths are counted in bytes.
 */
#include "internal/validator/organization_validator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::validator {
namespace {

using contract::CreateOrganizationRequest;
using contract::ListOrganizationsRequest;
using contract::UpdateOrganizationRequest;

// "é" is one character but two bytes.
std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Fills the required fields and leaves the organization's e-mail and phone unset, so it passes as
// it stands. Each case breaks a copy of it, which ties the reported error to that one change.
CreateOrganizationRequest ValidOnboarding() {
  CreateOrganizationRequest r;
  r.organization_name = "Blue Door";
  r.plan_type = "basic";
  r.admin_name = "Ann Admin";
  r.admin_email = "ann@bluedoor.example";
  r.admin_password = "secret1";
  r.outlet_name = "Main street";
  r.outlet_currency = "EUR";
  return r;
}

// A plain copy of the result, so that tests compare strings and need not ask a successful status
// for its error.
struct Outcome {
  std::string message;  // "" for success
  std::string code;
};

template <class Fn>
Outcome Check(Fn&& fn) {
  // The error may be read only when the status is false, so success returns before s.error() is
  // touched.
  Status s = fn();
  if (s) return {"", ""};
  return {s.error().message, s.error().code};
}

// One row of the create tables. The change is applied to a fresh valid request, so a row with an
// empty change stands for the minimal valid request.
struct CreateCase {
  std::string name;
  std::function<void(CreateOrganizationRequest&)> change;
  std::string message;
  std::string code;
};

// The rules in the order they are checked; each case breaks exactly one of them.
TEST(OrganizationValidatorCreate, EveryRuleInOrder) {
  const std::vector<CreateCase> cases = {
      {"name empty", [](auto& r) { r.organization_name = ""; }, "organization_name is required",
       "303"},
      {"name blank", [](auto& r) { r.organization_name = " \t "; }, "organization_name is required",
       "303"},
      {"name 256 bytes", [](auto& r) { r.organization_name = std::string(256, 'a'); },
       "organization_name must be between 1 and 255 characters", "310"},
      {"email malformed", [](auto& r) { r.organization_email = "not-an-address"; },
       "organization_email format is invalid", "310"},
      {"phone with letters", [](auto& r) { r.organization_phone_number = "+12ab45"; },
       "organization_phone_number format is invalid", "310"},
      {"phone starting with zero", [](auto& r) { r.organization_phone_number = "0123456"; },
       "organization_phone_number format is invalid", "310"},
      {"phone too long", [](auto& r) { r.organization_phone_number = "+1234567890123456"; },
       "organization_phone_number format is invalid", "310"},
      {"plan empty", [](auto& r) { r.plan_type = " "; }, "plan_type is required", "303"},
      {"plan capitalised", [](auto& r) { r.plan_type = "Basic"; }, "invalid plan_type", "310"},
      {"plan unknown", [](auto& r) { r.plan_type = "gold"; }, "invalid plan_type", "310"},
      {"admin name empty", [](auto& r) { r.admin_name = ""; }, "admin_name is required", "303"},
      {"admin name 256 bytes", [](auto& r) { r.admin_name = std::string(256, 'x'); },
       "admin_name must be between 1 and 255 characters", "310"},
      {"admin email empty", [](auto& r) { r.admin_email = "  "; }, "admin_email is required",
       "303"},
      {"admin email without domain dot", [](auto& r) { r.admin_email = "ann@bluedoor"; },
       "admin_email format is invalid", "310"},
      {"admin email with spaces around", [](auto& r) { r.admin_email = " ann@bluedoor.example"; },
       "admin_email format is invalid", "310"},
      {"password empty", [](auto& r) { r.admin_password = "      "; }, "admin_password is required",
       "303"},
      {"password 5 bytes", [](auto& r) { r.admin_password = "abcde"; },
       "admin_password must be at least 6 characters", "310"},
      {"outlet name empty", [](auto& r) { r.outlet_name = ""; }, "outlet_name is required", "303"},
      {"outlet name 256 bytes", [](auto& r) { r.outlet_name = std::string(256, 'o'); },
       "outlet_name must be between 1 and 255 characters", "310"},
      {"currency empty", [](auto& r) { r.outlet_currency = ""; }, "outlet_currency is required",
       "303"},
      {"currency 2 bytes", [](auto& r) { r.outlet_currency = "EU"; },
       "outlet_currency must be exactly 3 characters", "310"},
      {"currency 4 bytes", [](auto& r) { r.outlet_currency = "EURO"; },
       "outlet_currency must be exactly 3 characters", "310"},
  };
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  for (const auto& c : cases) {
    // Adds the row's name to any failure below, which would otherwise show only the shared line of
    // the loop.
    SCOPED_TRACE(c.name);
    // Built again for every row, so a change cannot leak into the next case.
    CreateOrganizationRequest r = ValidOnboarding();
    c.change(r);
    Outcome got = Check([&] { return v->ValidateCreateOrganizationRequest(&r); });
    EXPECT_EQ(got.message, c.message);
    EXPECT_EQ(got.code, c.code);
  }
}

TEST(OrganizationValidatorCreate, AcceptsEdgeValues) {
  // The rows sit right on the limits: 255 bytes for a name, 6 for a password, 2 and 15 digits for
  // a phone. An optional e-mail that is empty or blank is treated as not given. This loop checks
  // for success alone, so the two empty strings just complete the row.
  const std::vector<CreateCase> cases = {
      {"minimal request", [](auto&) {}, "", ""},
      {"name of 255 bytes", [](auto& r) { r.organization_name = std::string(255, 'a'); }, "", ""},
      {"present but empty e-mail skips the format check",
       [](auto& r) { r.organization_email = ""; }, "", ""},
      {"blank e-mail counts as empty", [](auto& r) { r.organization_email = "   "; }, "", ""},
      {"present but empty phone", [](auto& r) { r.organization_phone_number = ""; }, "", ""},
      {"phone without plus, two digits", [](auto& r) { r.organization_phone_number = "12"; }, "",
       ""},
      {"phone with plus, 15 digits",
       [](auto& r) { r.organization_phone_number = "+123456789012345"; }, "", ""},
      {"valid organization e-mail",
       [](auto& r) { r.organization_email = "office+pos@blue-door.example.com"; }, "", ""},
      {"plans", [](auto& r) { r.plan_type = "enterprise"; }, "", ""},
      {"lower-case currency", [](auto& r) { r.outlet_currency = "usd"; }, "", ""},
      {"password of exactly 6 bytes", [](auto& r) { r.admin_password = "abcdef"; }, "", ""},
  };
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateOrganizationRequest r = ValidOnboarding();
    c.change(r);
    EXPECT_TRUE(v->ValidateCreateOrganizationRequest(&r));
  }
}

TEST(OrganizationValidatorCreate, LengthsCountBytesNotCharacters) {
  // The messages speak of characters, but bytes decide. "é" takes 2 bytes, so 128 of them make 256
  // and exceed 255. "ééé" has 6 bytes and passes as a password, while "ééa" has 5 and fails. "€"
  // is one character of 3 bytes and passes as a currency; "ÉUR" has 2 + 1 + 1 = 4 and does not.
  const std::vector<CreateCase> cases = {
      // 128 characters, 256 bytes.
      {"name of two-byte letters", [](auto& r) { r.organization_name = Repeat("é", 128); },
       "organization_name must be between 1 and 255 characters", "310"},
      {"admin name of two-byte letters", [](auto& r) { r.admin_name = Repeat("é", 128); },
       "admin_name must be between 1 and 255 characters", "310"},
      {"outlet name of two-byte letters", [](auto& r) { r.outlet_name = Repeat("é", 128); },
       "outlet_name must be between 1 and 255 characters", "310"},
      // 3 characters, 6 bytes: long enough.
      {"password of three two-byte letters", [](auto& r) { r.admin_password = "ééé"; }, "", ""},
      // 5 bytes, 3 characters.
      {"password of 5 bytes", [](auto& r) { r.admin_password = "ééa"; },
       "admin_password must be at least 6 characters", "310"},
      // One character of three bytes.
      {"currency sign of 3 bytes", [](auto& r) { r.outlet_currency = "€"; }, "", ""},
      // Three characters of 4 bytes.
      {"currency with an accent", [](auto& r) { r.outlet_currency = "ÉUR"; },
       "outlet_currency must be exactly 3 characters", "310"},
  };
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateOrganizationRequest r = ValidOnboarding();
    c.change(r);
    Outcome got = Check([&] { return v->ValidateCreateOrganizationRequest(&r); });
    EXPECT_EQ(got.message, c.message);
    EXPECT_EQ(got.code, c.code);
  }
}

TEST(OrganizationValidatorCreate, FirstFailureWins) {
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  CreateOrganizationRequest r;  // everything missing
  // With every required field empty, the name is reported, because it is checked first.
  EXPECT_EQ(Check([&] { return v->ValidateCreateOrganizationRequest(&r); }).message,
            "organization_name is required");

  // Three fields are wrong at once. The plan is checked before the password and the currency, so
  // its message is the one returned, whatever the order of the assignments here.
  r = ValidOnboarding();
  r.admin_password = "abc";
  r.plan_type = "Premium";
  r.outlet_currency = "";
  EXPECT_EQ(Check([&] { return v->ValidateCreateOrganizationRequest(&r); }).message,
            "invalid plan_type");

  // A null request must come back as an ordinary error with the code for missing values, not be
  // dereferenced.
  Outcome none = Check([&] { return v->ValidateCreateOrganizationRequest(nullptr); });
  EXPECT_EQ(none.message, "request body is required");
  EXPECT_EQ(none.code, "303");
}

// One row of the update table. Unlike a create case it starts from an empty request, so set names
// exactly the fields the client sent.
struct UpdateCase {
  std::string name;
  std::function<void(UpdateOrganizationRequest&)> set;
  std::string message;
  std::string code;
};

TEST(OrganizationValidatorUpdate, Rules) {
  // A field that was sent empty is not the same as one that was not sent. With no field at all the
  // code is 303; an empty name, e-mail or plan counts as provided and gives 310. The phone is the
  // exception and may be empty. The 256-byte name is again 128 two-byte letters.
  const std::vector<UpdateCase> cases = {
      {"no key", [](auto&) {}, "at least one field must be provided for update", "303"},
      {"name only", [](auto& r) { r.name = "New name"; }, "", ""},
      {"name blank", [](auto& r) { r.name = "  "; }, "name cannot be empty", "310"},
      {"name 256 bytes", [](auto& r) { r.name = Repeat("é", 128); },
       "name must be between 1 and 255 characters", "310"},
      {"email empty", [](auto& r) { r.email = ""; }, "email cannot be empty", "310"},
      {"email malformed", [](auto& r) { r.email = "a@b"; }, "email format is invalid", "310"},
      {"phone empty is allowed", [](auto& r) { r.phone_number = ""; }, "", ""},
      {"phone malformed", [](auto& r) { r.phone_number = "+0123"; },
       "phone_number format is invalid", "310"},
      {"plan empty", [](auto& r) { r.plan_type = ""; }, "plan_type cannot be empty", "310"},
      {"plan unknown", [](auto& r) { r.plan_type = "Enterprise"; }, "invalid plan_type", "310"},
      {"name checked before plan",
       [](auto& r) {
         // Both fields are wrong, so the expected message shows that the name is checked before
         // the plan.
         r.name = "";
         r.plan_type = "x";
       },
       "name cannot be empty", "310"},
  };
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with nothing set; reusing the request would carry fields over and hide the "at least
    // one field" rule.
    UpdateOrganizationRequest r;
    c.set(r);
    Outcome got = Check([&] { return v->ValidateUpdateOrganizationRequest(&r); });
    EXPECT_EQ(got.message, c.message);
    EXPECT_EQ(got.code, c.code);
  }
  EXPECT_EQ(Check([&] { return v->ValidateUpdateOrganizationRequest(nullptr); }).message,
            "request body is required");
}

// Covers both ends of the limit, 1 to 100, and the lower end of the page. The request is passed by
// reference here, so there is no null case as for create and update.
TEST(OrganizationValidatorList, PagingAndPlan) {
  struct Case {
    int64_t page;
    int64_t limit;
    // nullopt means that no plan filter was sent, which is valid; a filter that was sent must be a
    // known plan.
    std::optional<std::string> plan;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1, 10, std::nullopt, ""},
      {1, 100, "premium", ""},
      {0, 10, std::nullopt, "page must be at least 1"},
      {1, 0, std::nullopt, "limit must be between 1 and 100"},
      {1, 101, std::nullopt, "limit must be between 1 and 100"},
      {1, 10, "free", "invalid plan_type"},
  };
  const std::unique_ptr<validator::OrganizationValidator> v = validator::NewOrganizationValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.limit));
    ListOrganizationsRequest r;
    r.page = c.page;
    r.limit = c.limit;
    r.plan_type = c.plan;
    Outcome got = Check([&] { return v->ValidateListOrganizationsRequest(r); });
    EXPECT_EQ(got.message, c.message);
    // The table has no code column because all failures here share 310: a page or limit of 0
    // counts as out of range, not as missing.
    if (!c.message.empty()) {
      EXPECT_EQ(got.code, "310");
    }
  }
}

}  // namespace
}  // namespace korvel::validator
