#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/validator/user_validator.h"

namespace korvel {
namespace {

using contract::ChangePasswordRequest;
using contract::CreateUserRequest;
using contract::ListUsersRequest;
using contract::UpdateUserRequest;

const std::unique_ptr<validator::UserValidator> kValidator = validator::NewUserValidator();

// A default Expect, written {} in the tables, means acceptance. A row with a code but no message
// would also count as accepted, because Check looks at the message alone to choose.
struct Expect {
  std::string message;  // empty: accepted
  std::string code;
};

void Check(const Status& got, const Expect& want, const std::string& name) {
  if (want.message.empty()) {
    EXPECT_TRUE(got) << name << ": " << (got ? "" : got.error().message);
    return;
  }
  // The assertion must come before error() is read, since an accepted result has no error to
  // compare. It returns from Check only, so the caller's loop still goes on to the next row.
  ASSERT_FALSE(got) << name;
  EXPECT_EQ(got.error().message, want.message) << name;
  EXPECT_EQ(got.error().code, want.code) << name;
}

// Baseline that breaks no rule, so a row's change is the sole cause of its refusal. The password
// has exactly six bytes, the shortest accepted length, and the email covers a plus sign, a hyphen,
// a digit and a subdomain.
CreateUserRequest ValidCreate() {
  CreateUserRequest r;
  r.organization_id = util::Uuid::NewV4();
  r.name = "Ann";
  r.email = "ann.lee+pos@shop-1.example.com";
  r.password = "secret";
  r.role = "cashier";
  return r;
}

TEST(UserValidator, CreateRulesInOrder) {
  struct Case {
    const char* name;
    void (*change)(CreateUserRequest&);
    Expect want;
  };
  const Case cases[] = {
      {"valid", [](CreateUserRequest&) {}, {}},
      {"nil organization wins over everything",
       [](CreateUserRequest& r) { r = CreateUserRequest{}; },
       {"organization_id is required", "303"}},
      {"blank email", [](CreateUserRequest& r) { r.email = "  \t"; }, {"email is required", "303"}},
      {"email without tld",
       [](CreateUserRequest& r) { r.email = "ann@shop"; },
       {"email format is invalid", "310"}},
      {"email with surrounding space",
       [](CreateUserRequest& r) { r.email = " ann@shop.com"; },
       {"email format is invalid", "310"}},
      {"email with one-letter tld",
       [](CreateUserRequest& r) { r.email = "ann@shop.c"; },
       {"email format is invalid", "310"}},
      {"bad email beats bad password",
       [](CreateUserRequest& r) {
         r.email = "nope";
         r.password = "";
       },
       {"email format is invalid", "310"}},
      {"blank password",
       [](CreateUserRequest& r) { r.password = "      "; },
       {"password is required", "303"}},
      {"five bytes",
       [](CreateUserRequest& r) { r.password = "abcde"; },
       {"password must be at least 6 characters", "310"}},
      // Three two-byte letters are six bytes, enough although only three characters.
      {"six bytes in three letters",
       [](CreateUserRequest& r) { r.password = "\xc3\xa9\xc3\xa9\xc3\xa9"; },
       {}},
      {"blank role", [](CreateUserRequest& r) { r.role = " "; }, {"role is required", "303"}},
      {"superadmin not assignable",
       [](CreateUserRequest& r) { r.role = "superadmin"; },
       {"invalid user role", "310"}},
      {"role letter case",
       [](CreateUserRequest& r) { r.role = "Admin"; },
       {"invalid user role", "310"}},
      {"name is not checked", [](CreateUserRequest& r) { r.name = ""; }, {}},
  };
  for (const Case& c : cases) {
    CreateUserRequest r = ValidCreate();
    c.change(r);
    Check(kValidator->ValidateCreateUserRequest(&r), c.want, c.name);
  }
  Check(kValidator->ValidateCreateUserRequest(nullptr), {"request body is required", "303"},
        "no body");
}

TEST(UserValidator, UpdateRules) {
  struct Case {
    const char* name;
    UpdateUserRequest req;
    Expect want;
  };
  auto with = [](auto set) {
    UpdateUserRequest r;
    set(r);
    return r;
  };
  const Case cases[] = {
      {"nothing given", {}, {"at least one field must be provided for update", "303"}},
      {"only name", with([](auto& r) { r.name = ""; }), {}},
      {"only is_active false", with([](auto& r) { r.is_active = false; }), {}},
      {"empty email", with([](auto& r) { r.email = " "; }), {"email cannot be empty", "310"}},
      {"bad email", with([](auto& r) { r.email = "a@b"; }), {"email format is invalid", "310"}},
      {"empty role", with([](auto& r) { r.role = ""; }), {"role cannot be empty", "310"}},
      {"bad role", with([](auto& r) { r.role = "owner"; }), {"invalid user role", "310"}},
      {"email checked before role",
       with([](auto& r) {
         r.email = "bad";
         r.role = "";
       }),
       {"email format is invalid", "310"}},
  };
  for (const Case& c : cases) Check(kValidator->ValidateUpdateUserRequest(&c.req), c.want, c.name);
  Check(kValidator->ValidateUpdateUserRequest(nullptr), {"request body is required", "303"},
        "no body");
}

TEST(UserValidator, ChangePasswordRules) {
  struct Case {
    const char* current;
    const char* next;
    Expect want;
  };
  const Case cases[] = {
      {"old-secret", "new-secret", {}},
      {" ", "new-secret", {"current_password is required", "303"}},
      {"old-secret", "\t", {"new_password is required", "303"}},
      {"old-secret", "seven77", {"new_password must be at least 8 characters", "310"}},
      {"same-secret",
       "same-secret",
       {"new password must be different from current password", "310"}},
  };
  for (const Case& c : cases) {
    ChangePasswordRequest r{c.current, c.next};
    Check(kValidator->ValidateChangePasswordRequest(&r), c.want, c.next);
  }
}

TEST(UserValidator, ListAndIdRules) {
  struct Case {
    int64_t page;
    int64_t limit;
    std::optional<std::string> role;
    Expect want;
  };
  const Case cases[] = {
      {1, 10, std::nullopt, {}},
      {2, 100, "waiter", {}},
      {0, 10, std::nullopt, {"page must be greater than 0", "310"}},
      {1, 0, std::nullopt, {"limit must be greater than 0", "310"}},
      {1, 101, std::nullopt, {"limit cannot exceed 100", "310"}},
      {1, 10, "superadmin", {"invalid user role filter", "310"}},
  };
  for (const Case& c : cases) {
    ListUsersRequest r;
    r.page = c.page;
    r.limit = c.limit;
    r.role = c.role;
    Check(kValidator->ValidateListUsersRequest(r), c.want,
          std::to_string(c.page) + "/" + std::to_string(c.limit));
  }
  Check(kValidator->ValidateUserID(util::Uuid()), {"user_id is required", "303"}, "nil id");
  Check(kValidator->ValidateUserID(util::Uuid::NewV4()), {}, "id");
  contract::UpdateUserOutletRequest outlet;
  Check(kValidator->ValidateUpdateUserOutletRequest(&outlet), {"outlet_id is required", "303"},
        "nil outlet");
}

}  // namespace
}  // namespace korvel
