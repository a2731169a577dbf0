/*
 * Checks the create, update and list validation of payment methods against the exact report text
 * and error code "304". Requests are built in place or from ValidCreate, passed to a validator
 * from NewPaymentMethodValidator, and the message is compared with lines assembled by Line. A
 * report holds one line per failing field, joined by newlines, so both the failing rules and their
 * order are pinned. Update differs from create in that a field left out is not checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/payment_method.h"
#include "internal/validator/payment_method_validator.h"

namespace korvel {
namespace {

// Builds one expected report line. Callers join several with "\n" and add none after the last, so
// a trailing newline in a report would fail the comparison.
std::string Line(const std::string& record, const std::string& field, const std::string& tag) {
  return "Key: '" + record + "." + field + "' Error:Field validation for '" + field +
         "' failed on the '" + tag + "' tag";
}

// Sets just the three required fields, using a fresh non-nil organization id. Each field case
// starts from this and changes at most one field, so a single expected line is enough.
contract::CreatePaymentMethodRequest ValidCreate() {
  contract::CreatePaymentMethodRequest req;
  req.organization_id = util::Uuid::NewV4();
  req.name = "Cash";
  req.type = "cash";
  return req;
}

TEST(PaymentMethodValidatorTest, CreateRulesReportEveryFailingFieldInOrder) {
  const std::unique_ptr<validator::PaymentMethodValidator> v =
      validator::NewPaymentMethodValidator();
  contract::CreatePaymentMethodRequest req;  // no organization, name or type at all
  // One character over the limit of 100, which adds a fourth failing field with a rule other than
  // required.
  req.processor = std::string(101, 'p');
  auto s = v->ValidateCreatePaymentMethodRequest(req);
  // Ends the test on an unexpected success, before error() is read from a status that holds no
  // error.
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().code, "304");
  const std::string r = "CreatePaymentMethodRequest";
  EXPECT_EQ(s.error().message,
            Line(r, "OrganizationID", "required") + "\n" + Line(r, "Name", "required") + "\n" +
                Line(r, "Type", "required") + "\n" + Line(r, "Processor", "max"));
}

TEST(PaymentMethodValidatorTest, CreateFieldCases) {
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*mutate)(contract::CreatePaymentMethodRequest&);
    std::optional<std::string> failing;  // "Field:tag", nullopt when valid
  };
  // Names of 100 and 101 characters sit on either side of the limit. "Cash" fails because the type
  // list is compared with case, and a nil organization id is treated as not given.
  const std::vector<Case> cases = {
      {"valid", [](contract::CreatePaymentMethodRequest&) {}, std::nullopt},
      {"every type", [](contract::CreatePaymentMethodRequest& r) { r.type = "digital_wallet"; },
       std::nullopt},
      {"unknown type", [](contract::CreatePaymentMethodRequest& r) { r.type = "Cash"; },
       "Type:oneof"},
      {"name of 100 characters",
       [](contract::CreatePaymentMethodRequest& r) { r.name = std::string(100, 'n'); },
       std::nullopt},
      {"name of 101 characters",
       [](contract::CreatePaymentMethodRequest& r) { r.name = std::string(101, 'n'); }, "Name:max"},
      // 100 characters of two bytes each: the declared limit counts characters.
      {"multibyte name within limit",
       [](contract::CreatePaymentMethodRequest& r) {
         r.name.clear();
         for (int i = 0; i < 100; ++i) r.name += "\xC3\xA9";
       },
       std::nullopt},
      {"empty processor is allowed",
       [](contract::CreatePaymentMethodRequest& r) { r.processor = ""; }, std::nullopt},
      {"nil organization",
       [](contract::CreatePaymentMethodRequest& r) { r.organization_id = util::Uuid(); },
       "OrganizationID:required"},
  };
  const std::unique_ptr<validator::PaymentMethodValidator> v =
      validator::NewPaymentMethodValidator();
  for (const auto& c : cases) {
    auto req = ValidCreate();
    c.mutate(req);
    auto s = v->ValidateCreatePaymentMethodRequest(req);
    // Cases without a failing rule end here; without the continue they would reach the
    // ASSERT_FALSE below and stop the test.
    if (!c.failing) {
      EXPECT_TRUE(s) << c.label << ": " << (s ? "" : s.error().message);
      continue;
    }
    ASSERT_FALSE(s) << c.label;
    // Splits the entry at the colon: for "Name:max" it is at index 4, giving field "Name" and tag
    // "max".
    auto colon = c.failing->find(':');
    EXPECT_EQ(s.error().message, Line("CreatePaymentMethodRequest", c.failing->substr(0, colon),
                                      c.failing->substr(colon + 1)))
        << c.label;
  }
}

TEST(PaymentMethodValidatorTest, UpdateChecksOnlyPresentKeys) {
  const std::unique_ptr<validator::PaymentMethodValidator> v =
      validator::NewPaymentMethodValidator();
  // With no key present there is nothing to check, so an empty update is valid.
  EXPECT_TRUE(v->ValidateUpdatePaymentMethodRequest({}));

  // Present but empty strings are still checked. They fail on min and oneof, not on required as in
  // a create request, because update fields may be left out.
  contract::UpdatePaymentMethodRequest empty_strings;
  empty_strings.name = "";
  empty_strings.type = "";
  auto s = v->ValidateUpdatePaymentMethodRequest(empty_strings);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().code, "304");
  EXPECT_EQ(s.error().message, Line("UpdatePaymentMethodRequest", "Name", "min") + "\n" +
                                   Line("UpdatePaymentMethodRequest", "Type", "oneof"));
}

TEST(PaymentMethodValidatorTest, ListPagingAndType) {
  struct Case {
    int64_t page;
    int64_t limit;
    std::optional<std::string> type;
    std::string expected;  // "" when valid
  };
  const std::string r = "ListPaymentMethodsRequest";
  // Limits 0 and 101 lie just outside the allowed 1 to 100. In the last row type and page both
  // fail, and the Type line is expected before the Page line although the request is filled with
  // page first.
  const std::vector<Case> cases = {
      {1, 10, std::nullopt, ""},
      {1, 100, "qr", ""},
      {1, 0, std::nullopt, Line(r, "Limit", "min")},
      {1, 101, std::nullopt, Line(r, "Limit", "max")},
      {0, 10, "bank", Line(r, "Type", "oneof") + "\n" + Line(r, "Page", "min")},
  };
  const std::unique_ptr<validator::PaymentMethodValidator> v =
      validator::NewPaymentMethodValidator();
  for (const auto& c : cases) {
    contract::ListPaymentMethodsRequest req;
    req.page = c.page;
    req.limit = c.limit;
    req.type = c.type;
    auto s = v->ValidateListPaymentMethodsRequest(req);
    if (c.expected.empty()) {
      EXPECT_TRUE(s) << c.page << "/" << c.limit;
    } else {
      ASSERT_FALSE(s) << c.page << "/" << c.limit;
      EXPECT_EQ(s.error().message, c.expected);
      EXPECT_EQ(s.error().code, "304");
    }
  }
}

}  // namespace
}  // namespace korvel
