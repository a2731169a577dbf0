// The statements of the users table against the real schema.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/repository/user_repository.h"
#include "tests/support/test_database.h"

namespace korvel::repository {
namespace {

// Runs the user repository's statements against a test database and checks both what they return
// and how they fail. SetUp inserts one organization, NewUser builds an unsaved user that belongs
// to it, and Create returns the stored row, whose id the later calls work on. The repository is
// handed its executor on each call, so the same methods run on the database directly or inside a
// transaction. Raw SQL through db_ puts rows into states to be read back and counts what was
// really stored. The exact counts hold only while the users table contains nothing but the test's
// own rows.
class UserRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The generated id is the first column of the only returned row; it is copied into org_ as
    // text because the result is a temporary.
    org_ = db_.Exec(
                  "INSERT INTO organizations (name, plan_type, created_at, updated_at) "
                  "VALUES ('Acme', 'basic', now(), now()) RETURNING id")[0][0]
               .c_str();
  }

  // Needs org_ from SetUp, since the parsed id is dereferenced unchecked. Only the email varies,
  // so a second user with the same one collides on that alone.
  entities::User NewUser(const std::string& email) const {
    entities::User u;
    u.organization_id = *util::Uuid::Parse(org_);
    u.name = "Staff";
    u.email = email;
    u.password_hash = "$2b$10$hash";
    u.role = constants::Role::kCashier;
    u.is_active = false;
    return u;
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::UserRepository> repo_ = repository::NewUserRepository();
  std::string org_;
};

// NewUser sets is_active to false explicitly and leaves permissions alone, so one insert covers
// both a given false and an omitted value.
TEST_F(UserRepositoryTest, InsertKeepsFalseAndTakesThePermissionDefault) {
  auto created = repo_->Create(db_.Db(), NewUser("a@example.com"));
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_FALSE(created->id.IsNil());
  EXPECT_FALSE(created->is_active);
  ASSERT_TRUE(created->permissions.Value());
  EXPECT_EQ(*created->permissions.Value(), nlohmann::json::object());

  // A stored SQL null reads as the empty object too.
  db_.Exec("UPDATE users SET permissions = NULL WHERE id = '" + created->id.ToString() + "'");
  auto read = repo_->GetByID(db_.Db(), created->id);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->permissions.Value(), nlohmann::json::object());
  EXPECT_EQ(read->password_hash, "$2b$10$hash");
}

TEST_F(UserRepositoryTest, EmailIndexRefusalReadsLikeTheCheck) {
  ASSERT_TRUE(repo_->Create(db_.Db(), NewUser("dup@example.com")));
  // The index decides when two writers pass the read-before-write check together.
  auto second = repo_->Create(db_.Db(), NewUser("dup@example.com"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "user with email dup@example.com already exists");
  EXPECT_TRUE(second.error().IsUniqueViolation());

  // Update must refuse in the same words: this user is stored under a free email first, then moved
  // to the taken one.
  auto other = repo_->Create(db_.Db(), NewUser("other@example.com"));
  ASSERT_TRUE(other);
  other->email = "dup@example.com";
  auto moved = repo_->Update(db_.Db(), *other);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message, "user with email dup@example.com already exists");

  // Inside a caller's transaction the refusal rolls everything back.
  auto tx = db_.Db().RunInTransaction([&](db::Executor& ex) -> Status {
    // This insert succeeds; the failure returned after the next one undoes it, which is why the
    // count below is 0.
    auto first = repo_->Create(ex, NewUser("tx@example.com"));
    if (!first) return Fail(first.error());
    auto again = repo_->Create(ex, NewUser("dup@example.com"));
    if (!again) return Fail(again.error());
    return {};
  });
  ASSERT_FALSE(tx);
  EXPECT_EQ(db_.Count("SELECT count(*) FROM users WHERE email = 'tx@example.com'"), 0);
}

TEST_F(UserRepositoryTest, LookupsAndListFilters) {
  auto a = *repo_->Create(db_.Db(), NewUser("Case@Example.com"));
  EXPECT_TRUE(repo_->GetByEmail(db_.Db(), "Case@Example.com"));
  auto lower = repo_->GetByEmail(db_.Db(), "case@example.com");
  ASSERT_FALSE(lower);
  EXPECT_TRUE(lower.error().IsNotFound());
  EXPECT_EQ(lower.error().message, "record not found");
  EXPECT_TRUE(repo_->GetByID(db_.Db(), util::Uuid::NewV4()).error().IsNotFound());

  // With the mixed-case user above, the organization now has five users, u3 being the last
  // created.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(repo_->Create(db_.Db(), NewUser("u" + std::to_string(i) + "@x.io")));
  std::string other_org =
      db_.Exec(
             "INSERT INTO organizations (name, plan_type, created_at, updated_at) "
             "VALUES ('Other', 'basic', now(), now()) RETURNING id")[0][0]
          .c_str();
  // A user of a second organization shows whether the filter really separates them: five match
  // with it, six without.
  auto stranger = NewUser("stranger@x.io");
  stranger.organization_id = *util::Uuid::Parse(other_org);
  ASSERT_TRUE(repo_->Create(db_.Db(), stranger));

  UserFilter mine;
  mine.organization_id = *util::Uuid::Parse(org_);
  // Limit 2 at offset 4 leaves one row on the page, while total_count still covers all five
  // matches.
  auto page = repo_->List(db_.Db(), mine, 2, 4);
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(page->total_count, 5);
  ASSERT_EQ(page->users.size(), 1u);  // the fifth of five, in creation order
  EXPECT_EQ(page->users[0].email, "u3@x.io");

  // Every user here was created inactive, so activating one makes the active count exactly 1.
  ASSERT_TRUE(repo_->UpdateActiveStatus(db_.Db(), a.id, true));
  UserFilter active = mine;
  active.is_active = true;
  EXPECT_EQ(repo_->List(db_.Db(), active, 10, 0)->total_count, 1);
  EXPECT_EQ(repo_->List(db_.Db(), UserFilter{}, 10, 0)->total_count, 6);

  ASSERT_TRUE(repo_->UpdatePassword(db_.Db(), a.id, "$2b$10$other"));
  EXPECT_EQ(repo_->GetByID(db_.Db(), a.id)->password_hash, "$2b$10$other");
  ASSERT_TRUE(repo_->Delete(db_.Db(), a.id));
  EXPECT_TRUE(repo_->GetByID(db_.Db(), a.id).error().IsNotFound());
}

// A NUL byte cannot be part of a stored text, so no statement may see a shortened copy.
TEST_F(UserRepositoryTest, TextsWithANulByteAreNeverCutShort) {
  auto stored = *repo_->Create(db_.Db(), NewUser("nul@example.com"));
  // The explicit length is needed: built from the literal alone, the string would end at the NUL
  // and be empty.
  const std::string nul("\0", 1);
  const std::string refusal = "invalid byte sequence for encoding \"UTF8\": 0x00";

  // Cut at the NUL, this text would equal the stored email and find the user.
  auto lookup = repo_->GetByEmail(db_.Db(), "nul@example.com" + nul + "tail");
  ASSERT_FALSE(lookup);
  EXPECT_TRUE(lookup.error().IsNotFound());
  EXPECT_EQ(lookup.error().message, "record not found");

  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the NUL string is passed as
    // an argument.
    void (*change)(entities::User&, const std::string&);
  };
  const Case cases[] = {
      {"name", [](entities::User& u, const std::string& n) { u.name = "Sta" + n + "ff"; }},
      {"email", [](entities::User& u, const std::string& n) { u.email = "x@example.com" + n; }},
      {"password hash", [](entities::User& u, const std::string& n) { u.password_hash += n; }},
  };
  for (const Case& c : cases) {
    entities::User fresh = NewUser(std::string("fresh-") + c.name + "@example.com");
    c.change(fresh, nul);
    auto created = repo_->Create(db_.Db(), fresh);
    ASSERT_FALSE(created) << c.name;
    EXPECT_EQ(created.error().message, refusal) << c.name;

    // Each case starts again from the stored user, so only one field carries the NUL.
    entities::User changed = stored;
    c.change(changed, nul);
    auto updated = repo_->Update(db_.Db(), changed);
    ASSERT_FALSE(updated) << c.name;
    EXPECT_EQ(updated.error().message, refusal) << c.name;
  }
  // All six writes, a create and an update per case, were refused, leaving the one original row.
  EXPECT_EQ(db_.Count("SELECT count(*) FROM users"), 1);
  auto unchanged = repo_->GetByID(db_.Db(), stored.id);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->name, "Staff");
  EXPECT_EQ(unchanged->email, "nul@example.com");
  EXPECT_EQ(unchanged->role, constants::Role::kCashier);

  // A shortened write would have left "$2b$10$x" here.
  ASSERT_FALSE(repo_->UpdatePassword(db_.Db(), stored.id, "$2b$10$x" + nul + "y"));
  EXPECT_EQ(repo_->GetByID(db_.Db(), stored.id)->password_hash, "$2b$10$hash");
}

// The role column holds one of the role texts; any other stored text fails the read instead of
// reading as some default role.
TEST_F(UserRepositoryTest, AStoredTextThatNamesNoRoleFailsTheRead) {
  auto stored = *repo_->Create(db_.Db(), NewUser("role@example.com"));
  // "Admin" shows that matching is case-sensitive, and the empty text that it isn't taken as a
  // missing role.
  for (const char* text : {"owner", "Admin", ""}) {
    SCOPED_TRACE(text);
    db_.Exec("UPDATE users SET role = '" + std::string(text) + "' WHERE id = '" +
             stored.id.ToString() + "'");
    auto read = repo_->GetByID(db_.Db(), stored.id);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "column role: unknown value \"" + std::string(text) + "\"");
  }
  // The user was created as a cashier, so reading waiter proves the value comes from the column.
  db_.Exec("UPDATE users SET role = 'waiter' WHERE id = '" + stored.id.ToString() + "'");
  EXPECT_EQ(repo_->GetByID(db_.Db(), stored.id)->role, constants::Role::kWaiter);
}

}  // namespace
}  // namespace korvel::repository
