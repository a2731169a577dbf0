/*
 * Exercises the outlet validator through its list, update and create checks and compares the exact
 * error text. Each test obtains a validator from NewOutletValidator, fills a request and passes
 * the call to MessageOf, which turns the resulting status into a string so that valid and invalid
 * inputs share one comparison. List and update cases expect a single message, that of the first
 * check to fail. Create can instead expect several lines joined by newlines, because its declared
 * rules are reported together before the value checks run.
 */
#include "internal/validator/outlet_validator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::validator {
namespace {

using contract::CreateOutletRequest;
using contract::ListOutletsRequest;
using contract::UpdateOutletRequest;

// Repeats a whole string rather than one char, so that multibyte characters can be used: "ü" takes
// two bytes in UTF-8, and 128 of them make a 256-byte name.
std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Runs the call at once and reduces its status to the message, with "" standing for success. A
// failure must also carry code "310", so a wrong code fails the test even where the text matches.
// EXPECT is used because the fatal ASSERT macros only work in functions returning void.
template <class Fn>
std::string MessageOf(Fn&& fn) {
  Status s = fn();
  if (s) return "";
  EXPECT_EQ(s.error().code, "310");
  return s.error().message;
}

TEST(OutletValidatorList, PagingAndBusinessType) {
  struct Case {
    int64_t page;
    int64_t limit;
    std::optional<std::string> business_type;
    std::string message;
  };
  // The row with page -1 and limit 0 breaks two rules but expects only the page text, which pins
  // the order of the checks. A limit of 100 is still allowed and 101 is not. "Cafe" is refused
  // because business types are compared with case.
  const std::vector<Case> cases = {
      {1, 10, std::nullopt, ""},
      {3, 100, "retail", ""},
      {0, 10, std::nullopt, "page must be greater than 0"},
      {-1, 0, std::nullopt, "page must be greater than 0"},
      {1, 0, std::nullopt, "limit must be greater than 0"},
      {1, 101, std::nullopt, "limit cannot exceed 100"},
      {1, 10, "hotel", "invalid business type"},
      {1, 10, "Cafe", "invalid business type"},
  };
  const std::unique_ptr<validator::OutletValidator> v = validator::NewOutletValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.limit));
    ListOutletsRequest r;
    r.page = c.page;
    r.limit = c.limit;
    r.business_type = c.business_type;
    EXPECT_EQ(MessageOf([&] { return v->ValidateListOutletsRequest(r); }), c.message);
  }
}

TEST(OutletValidatorUpdate, OnlyPresentKeysAreChecked) {
  struct Case {
    std::string name;
    // Applied to a default-constructed request, so only the keys it assigns are present.
    std::function<void(UpdateOutletRequest&)> set;
    std::string message;
  };
  // Assigning "" makes a key present, so an empty name, address or phone is refused while an
  // untouched one passes. Lengths count bytes here: 128 two-byte characters make 256 and exceed
  // 255. The tax rate range includes both ends.
  const std::vector<Case> cases = {
      {"nothing given", [](auto&) {}, ""},
      {"is_active is never checked", [](auto& r) { r.is_active = false; }, ""},
      {"name empty", [](auto& r) { r.name = ""; }, "name must be between 1 and 255 characters"},
      {"name 255 bytes", [](auto& r) { r.name = std::string(255, 'n'); }, ""},
      {"name 256 bytes of 128 characters", [](auto& r) { r.name = Repeat("ü", 128); },
       "name must be between 1 and 255 characters"},
      {"address empty", [](auto& r) { r.address = ""; },
       "address must be between 1 and 500 characters"},
      {"address 500 bytes", [](auto& r) { r.address = std::string(500, 'a'); }, ""},
      {"address 501 bytes", [](auto& r) { r.address = std::string(501, 'a'); },
       "address must be between 1 and 500 characters"},
      {"phone only", [](auto& r) { r.phone_number = "+14155550100"; }, ""},
      {"phone without plus", [](auto& r) { r.phone_number = "14155550100"; },
       "invalid phone number format"},
      {"phone too short", [](auto& r) { r.phone_number = "+123456"; },
       "invalid phone number format"},
      {"phone present but empty", [](auto& r) { r.phone_number = ""; },
       "invalid phone number format"},
      {"tax rate 0", [](auto& r) { r.tax_rate = 0.0; }, ""},
      {"tax rate 1", [](auto& r) { r.tax_rate = 1.0; }, ""},
      {"tax rate above 1", [](auto& r) { r.tax_rate = 1.0001; },
       "tax rate must be between 0 and 1"},
      {"tax rate negative", [](auto& r) { r.tax_rate = -0.01; },
       "tax rate must be between 0 and 1"},
      {"name checked before tax rate",
       [](auto& r) {
         // The tax rate is assigned first, so the expected name message can only come from the
         // validator's own order, not from the order of assignment.
         r.tax_rate = 2.0;
         r.name = "";
       },
       "name must be between 1 and 255 characters"},
      {"address checked before phone",
       [](auto& r) {
         r.phone_number = "x";
         r.address = "";
       },
       "address must be between 1 and 500 characters"},
  };
  const std::unique_ptr<validator::OutletValidator> v = validator::NewOutletValidator();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateOutletRequest r;
    c.set(r);
    EXPECT_EQ(MessageOf([&] { return v->ValidateUpdateOutletRequest(r); }), c.message);
  }
}

TEST(OutletValidatorCreate, DeclaredRulesFirstThenValueChecks) {
  const std::unique_ptr<validator::OutletValidator> v = validator::NewOutletValidator();
  // A valid request, checked on its own first, so that failures of the copies below come from the
  // changed fields alone.
  CreateOutletRequest r;
  r.organization_id = util::Uuid::NewV4();
  r.name = "Harbour";
  r.address = "1 Quay";
  r.business_type = "cafe";
  r.currency = "EUR";
  r.tax_rate = 0.2;
  EXPECT_EQ(MessageOf([&] { return v->ValidateCreateOutletRequest(r); }), "");

  // Every failing declared field at once, in field order.
  CreateOutletRequest bad = r;
  // A default Uuid counts as missing for the required rule. Name, currency and tax rate keep their
  // valid values and add no line to the report.
  bad.organization_id = util::Uuid();
  bad.address = "";
  bad.business_type = "hotel";
  EXPECT_EQ(MessageOf([&] { return v->ValidateCreateOutletRequest(bad); }),
            "Key: 'CreateOutletRequest.OrganizationID' Error:Field validation for "
            "'OrganizationID' failed on the 'required' tag\n"
            "Key: 'CreateOutletRequest.Address' Error:Field validation for 'Address' failed on "
            "the 'required' tag\n"
            "Key: 'CreateOutletRequest.BusinessType' Error:Field validation for 'BusinessType' "
            "failed on the 'oneof' tag");

  // The declared length counts characters, the later check bytes.
  CreateOutletRequest euro = r;
  // Three characters but five bytes (3 + 1 + 1), so the declared rule passes and the later check
  // refuses it with its plain message instead of a "Key:" line.
  euro.currency = "€UR";
  EXPECT_EQ(MessageOf([&] { return v->ValidateCreateOutletRequest(euro); }),
            "currency must be 3 characters");
}

}  // namespace
}  // namespace korvel::validator
