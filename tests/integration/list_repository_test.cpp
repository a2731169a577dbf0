// The paged lists against the real schema. A list read without filters (or with only its
// organization's outlet) runs its own statements, any other one the statements that carry every
// filter; filters that match every row must give the same page and total as no filters, in the
// list's order, on every page, and never a row of another organization.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "internal/repository/category_repository.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/file_repository.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/user_repository.h"
#include "tests/support/test_database.h"

namespace korvel::repository {
namespace {

using LabelList = std::vector<std::string>;

// What one list read gave: the labels of its rows in order, and the total.
struct Listed {
  // Labels stand in for the random ids, so a failed comparison names the rows in readable form.
  LabelList labels;
  int64_t total = 0;
};

// Whose rows a case lists: an organization, and for the lists that take one, an outlet.
struct Scope {
  // The constructor is not explicit, so a case can write {org_a_} or {org_a_, main_} where a Scope
  // is expected.
  Scope(const util::Uuid& organization, std::optional<util::Uuid> outlet = std::nullopt)
      : organization(organization), outlet(outlet) {}
  util::Uuid organization;
  // Without a value the case covers the whole organization. The listers that use it copy it into
  // the filter's outlet_id as it is.
  std::optional<util::Uuid> outlet;
};

// One read and its answer. `want` holds the labels of the requested page only, while `total`
// counts all rows in scope, so a page past the end expects no labels and still the full total.
struct PageCase {
  std::string name;
  Scope scope;
  int64_t limit;
  int64_t offset;
  LabelList want;
  int64_t total;
};

// Reads one page of a list, with the case's filters alone or with filters added that match
// every row.
using Lister =
    std::function<Result<Listed>(const Scope&, bool matching, int64_t limit, int64_t offset)>;

// Two organizations, A (outlets "main" and "bar") and B (outlet "other"); rows get creation
// times one minute apart in insertion order.
class ListRepositoryTest : public ::testing::Test {
 protected:
  // The two organizations are ids only; no organizations row is written for them. The three
  // outlets use up the first three minutes of the clock, so rows a test inserts start at minute 4.
  ListRepositoryTest() {
    org_a_ = util::Uuid::NewV4();
    org_b_ = util::Uuid::NewV4();
    main_ = Insert("outlets", "main", {{"organization_id", Q(org_a_)}, {"name", "'Main'"}});
    bar_ = Insert("outlets", "bar", {{"organization_id", Q(org_a_)}, {"name", "'Bar'"}});
    other_ = Insert("outlets", "other", {{"organization_id", Q(org_b_)}, {"name", "'Other'"}});
  }

  // The Q overloads turn a value into an SQL literal by putting single quotes around it. The text
  // itself goes in unchanged, so it must not contain a single quote.
  static std::string Q(const util::Uuid& id) { return "'" + id.ToString() + "'"; }
  static std::string Q(const std::string& text) { return "'" + text + "'"; }
  static std::string Q(const char* text) { return Q(std::string(text)); }

  // The next creation time, as SQL.
  std::string Next() {
    // The counter is raised before it is used, so the first time is 00:01 and no two calls give
    // the same one. Distinct times make the order by creation time unambiguous.
    return "timestamptz '2024-01-01 00:00:00+00' + interval '" + std::to_string(++clock_) +
           " minutes'";
  }

  // Inserts a row of `table` with a new id and the given columns (SQL literals), filling
  // created_at and updated_at with the next creation time unless the columns name them.
  util::Uuid Insert(const std::string& table, const std::string& label,
                    std::map<std::string, std::string> columns, bool with_times = true) {
    // The id is drawn here and not by the database, so it is known for labels_ and for the caller
    // without reading the row back.
    const util::Uuid id = util::Uuid::NewV4();
    // With with_times off, the caller names the time columns itself. The inventory rows pass only
    // updated_at and the movements only created_at; the default would add the other column to the
    // statement as well.
    if (with_times) {
      const std::string at = Next();
      // emplace leaves an existing key alone, so a time the caller put into `columns` wins over
      // this one. Both columns otherwise share a single tick of the clock.
      columns.emplace("created_at", at);
      columns.emplace("updated_at", at);
    }
    std::string names = "id";
    std::string values = Q(id);
    // Names and values grow in the same pass over the map, which keeps each value at the position
    // of its column.
    for (const auto& [name, value] : columns) {
      names += ", " + name;
      values += ", " + value;
    }
    tdb_.Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
    // Recorded after the insert, for Labeled to translate ids back.
    labels_[id] = label;
    return id;
  }

  template <class Row>
  Listed Labeled(const std::vector<Row>& rows, int64_t total) const {
    // The total is passed through from the repository and not taken from rows.size(), since the
    // two differ on a partial page.
    Listed out{{}, total};
    for (const auto& row : rows) {
      // The method is const and must not add entries, hence find and not operator[]. A row the
      // test did not insert shows up as "?", which fails the comparison with `want` and leaves the
      // other labels readable.
      auto it = labels_.find(row.id);
      out.labels.push_back(it == labels_.end() ? "?" : it->second);
    }
    return out;
  }

  // Runs every case twice, without and with matching filters; both must give its page.
  static void ExpectPages(const std::vector<PageCase>& cases, const Lister& list) {
    // The expected page is the same for both runs of a case, so a difference between the filtered
    // and the unfiltered statements fails one of them, and the trace says which.
    for (const auto& c : cases) {
      for (bool matching : {false, true}) {
        SCOPED_TRACE(c.name + (matching ? ", matching filters" : ", no filters"));
        auto got = list(c.scope, matching, c.limit, c.offset);
        // On an error this returns from ExpectPages only: the remaining cases are skipped, but the
        // calling test carries on after the call.
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(got->labels, c.want);
        EXPECT_EQ(got->total, c.total);
      }
    }
  }

  testing::TestDatabase tdb_;
  // Bound to tdb_ during initialization, so tdb_ has to stay declared before it.
  db::Database& db_ = tdb_.Db();
  // Covers the rows of all tables in one map, the fixture's outlets included; random ids keep them
  // apart.
  std::map<util::Uuid, std::string> labels_;
  // Counts the minutes handed out by Next, across all tables.
  int clock_ = 0;
  util::Uuid org_a_, org_b_;
  util::Uuid main_, bar_, other_;
};

TEST_F(ListRepositoryTest, Categories) {
  for (const char* name : {"a1", "a2", "a3"}) {
    Insert("categories", name, {{"organization_id", Q(org_a_)}, {"name", Q(name)}});
  }
  Insert("categories", "b1", {{"organization_id", Q(org_b_)}, {"name", "'b1'"}});
  const std::unique_ptr<repository::CategoryRepository> categories =
      repository::NewCategoryRepository();
  // Offset 2 with limit 2 leaves one of three rows, and offset 4 leaves none while the total must
  // still be 3. The last case asks for an organization that was never used and expects an empty
  // page, not an error.
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"a1", "a2", "a3"}, 3},
          {"last short page", {org_a_}, 2, 2, {"a3"}, 3},
          {"offset past the end", {org_a_}, 2, 4, {}, 3},
          {"other organization", {org_b_}, 10, 0, {"b1"}, 1},
          {"organization without rows", {util::Uuid::NewV4()}, 10, 0, {}, 0},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        // The two optional fields start out empty; the matching run sets only the search. The
        // organization is set in both runs.
        CategoryListFilter filter{scope.organization, std::nullopt, std::nullopt};
        if (matching) filter.search = "";
        KORVEL_TRY(auto page, categories->List(db_, filter, limit, offset));
        // Count gets the very filter List got, so the two totals must agree in both runs.
        KORVEL_TRY(const int64_t counted, categories->Count(db_, filter));
        EXPECT_EQ(counted, page.second);
        return Labeled(page.first, page.second);
      });
}

TEST_F(ListRepositoryTest, CustomersInEveryOrder) {
  // Inserted in creation order; names sort the other way round.
  for (const auto& [label, name] : {std::pair{"a1", "Zoe"}, {"a2", "Yves"}, {"a3", "Xena"}}) {
    Insert("customers", label, {{"organization_id", Q(org_a_)}, {"name", Q(name)}});
  }
  Insert("customers", "b1", {{"organization_id", Q(org_b_)}, {"name", "'Walt'"}});
  const std::unique_ptr<repository::CustomerRepository> customers =
      repository::NewCustomerRepository();
  // By name gives Xena, Yves, Zoe, which is a3, a2, a1 and so the same sequence as newest first.
  // Oldest first is the order that reverses it. A default CustomerOrder stands for newest first.
  for (const auto& [order_name, order, whole] :
       {std::tuple{"newest first", CustomerOrder{}, LabelList{"a3", "a2", "a1"}},
        {"by name", CustomerOrder{CustomerSortField::kName, false}, LabelList{"a3", "a2", "a1"}},
        {"oldest first", CustomerOrder{CustomerSortField::kCreatedAt, false},
         LabelList{"a1", "a2", "a3"}}}) {
    SCOPED_TRACE(order_name);
    ExpectPages(
        {
            {"whole list", {org_a_}, 10, 0, whole, 3},
            {"first page", {org_a_}, 2, 0, {whole[0], whole[1]}, 3},
            {"last short page", {org_a_}, 2, 2, {whole[2]}, 3},
            {"offset past the end", {org_a_}, 2, 3, {}, 3},
            {"other organization", {org_b_}, 10, 0, {"b1"}, 1},
        },
        [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
          CustomerListFilter filter;
          filter.organization_id = scope.organization;
          // The inserts do not name is_active, so this filter matches every row only while the
          // column's default is true. The same holds for users, outlets and payment methods.
          if (matching) filter.is_active = true;
          KORVEL_TRY(auto page, customers->List(db_, filter, order, limit, offset));
          return Labeled(page.customers, page.total_count);
        });
  }
}

TEST_F(ListRepositoryTest, Users) {
  // The running number goes into the email, so addresses differ even if a label were used twice:
  // a1-1, b1-2, a2-3, a3-4.
  int n = 0;
  auto add = [&](const std::string& label, const util::Uuid& org) {
    Insert("users", label,
           {{"organization_id", Q(org)},
            {"name", Q(label)},
            {"email", Q(label + "-" + std::to_string(++n) + "@example.com")},
            {"password_hash", "'x'"},
            {"role", "'cashier'"}});
  };
  // The other organization's row sits between a1 and a2 in time, so a page that ignored the
  // organization would show it in the middle.
  add("a1", org_a_);
  add("b1", org_b_);
  add("a2", org_a_);
  add("a3", org_a_);
  const std::unique_ptr<repository::UserRepository> users = repository::NewUserRepository();
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"a1", "a2", "a3"}, 3},
          {"last full page", {org_a_}, 1, 2, {"a3"}, 3},
          {"offset past the end", {org_a_}, 5, 5, {}, 3},
          {"other organization", {org_b_}, 10, 0, {"b1"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        UserFilter filter;
        filter.organization_id = scope.organization;
        if (matching) filter.is_active = true;
        KORVEL_TRY(auto page, users->List(db_, filter, limit, offset));
        return Labeled(page.users, page.total_count);
      });
}

// The platform's list of every organization, oldest first; the scope plays no part. The two
// organizations the fixture's outlets name have no rows of their own here.
TEST_F(ListRepositoryTest, Organizations) {
  // All three get the plan type that the matching run filters by, so that filter leaves none of
  // them out.
  for (const char* label : {"first", "second", "third"}) {
    Insert("organizations", label, {{"name", Q(label)}, {"plan_type", "'basic'"}});
  }
  const std::unique_ptr<repository::OrganizationRepository> organizations =
      repository::NewOrganizationRepository();
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"first", "second", "third"}, 3},
          {"middle page", {org_a_}, 1, 1, {"second"}, 3},
          {"offset past the end", {org_a_}, 2, 4, {}, 3},
      },
      [&](const Scope&, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        // The scope parameter has no name because this filter is given no organization; org_a_ in
        // the cases only fills the field.
        OrganizationFilter filter;
        if (matching) filter.plan_type = "basic";
        KORVEL_TRY(auto page, organizations->List(db_, filter, limit, offset));
        return Labeled(page.organizations, page.total);
      });
}

TEST_F(ListRepositoryTest, Outlets) {
  // No inserts here: the rows are the fixture's own outlets. Main was created before Bar, so the
  // expected order follows creation time and would be reversed if sorted by name.
  const std::unique_ptr<repository::OutletRepository> outlets = repository::NewOutletRepository();
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"main", "bar"}, 2},
          {"last page", {org_a_}, 1, 1, {"bar"}, 2},
          {"offset past the end", {org_a_}, 1, 2, {}, 2},
          {"other organization", {org_b_}, 10, 0, {"other"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        OutletFilter filter;
        filter.organization_id = scope.organization;
        if (matching) filter.is_active = true;
        KORVEL_TRY(auto page, outlets->List(db_, filter, limit, offset));
        KORVEL_TRY(const int64_t counted, outlets->Count(db_, filter));
        EXPECT_EQ(counted, page.total);
        return Labeled(page.outlets, page.total);
      });
}

TEST_F(ListRepositoryTest, PaymentMethods) {
  // b1 is created between a2 and a3, so the pages of organization A have to step over a foreign
  // row.
  for (const auto& [label, org] :
       {std::pair{"a1", org_a_}, {"a2", org_a_}, {"b1", org_b_}, {"a3", org_a_}}) {
    Insert("payment_methods", label,
           {{"organization_id", Q(org)}, {"name", Q(label)}, {"type", "'cash'"}});
  }
  const std::unique_ptr<repository::PaymentMethodRepository> methods =
      repository::NewPaymentMethodRepository();
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"a1", "a2", "a3"}, 3},
          {"last short page", {org_a_}, 2, 2, {"a3"}, 3},
          {"offset past the end", {org_a_}, 2, 3, {}, 3},
          {"other organization", {org_b_}, 10, 0, {"b1"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        PaymentMethodFilters filter;
        filter.organization_id = scope.organization;
        if (matching) filter.is_active = true;
        KORVEL_TRY(auto page, methods->List(db_, filter, limit, offset));
        KORVEL_TRY(const int64_t counted, methods->Count(db_, filter));
        EXPECT_EQ(counted, page.second);
        return Labeled(page.first, page.second);
      });
}

TEST_F(ListRepositoryTest, FilesNewestFirst) {
  // An id without a users row; the list is expected to return the files all the same.
  const util::Uuid uploader = util::Uuid::NewV4();
  for (const auto& [label, org] :
       {std::pair{"a1", org_a_}, {"b1", org_b_}, {"a2", org_a_}, {"a3", org_a_}}) {
    // is_public is written out as true because the matching run filters on it, so the test does
    // not lean on a column default. The times come from Insert, which makes a3 the newest file.
    Insert("files", label,
           {{"organization_id", Q(org)},
            {"user_id", Q(uploader)},
            {"file_name", Q(label)},
            {"original_name", Q(label)},
            {"file_url", "'http://files/x'"},
            {"file_size", "1"},
            {"mime_type", "'text/plain'"},
            {"file_type", "'document'"},
            {"upload_path", "'/x'"},
            {"is_public", "true"}});
  }
  const std::unique_ptr<repository::FileRepository> files = repository::NewFileRepository();
  ExpectPages(
      {
          {"whole list", {org_a_}, 10, 0, {"a3", "a2", "a1"}, 3},
          {"last short page", {org_a_}, 2, 2, {"a1"}, 3},
          {"offset past the end", {org_a_}, 2, 3, {}, 3},
          {"other organization", {org_b_}, 10, 0, {"b1"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        FileFilters filter;
        filter.organization_id = scope.organization;
        if (matching) filter.is_public = true;
        KORVEL_TRY(auto page, files->List(db_, filter, limit, offset));
        return Labeled(page.files, page.total);
      });
}

TEST_F(ListRepositoryTest, InventoryByProductName) {
  // Only products refer to this id and no category row is written. The matching run filters by it,
  // so inventory records have to be matched through their product.
  const util::Uuid category = util::Uuid::NewV4();
  // The prefix keeps product labels apart from the stock labels. A list that returned product ids
  // would then show "product Tea" and not "main tea".
  auto product = [&](const util::Uuid& org, const std::string& name) {
    return Insert("products", "product " + name,
                  {{"organization_id", Q(org)},
                   {"category_id", Q(category)},
                   {"name", Q(name)},
                   {"price", "1"}});
  };
  const util::Uuid tea = product(org_a_, "Tea");
  const util::Uuid cola = product(org_a_, "Cola");
  const util::Uuid bun = product(org_b_, "Bun");
  auto stock = [&](const std::string& label, const util::Uuid& outlet, const util::Uuid& of) {
    // The insert gives the record no organization, only an outlet and a product. The case that
    // pairs org_a_ with the outlet `other` expects nothing, so naming an outlet must not lift the
    // organization filter.
    Insert("inventory", label,
           {{"outlet_id", Q(outlet)},
            {"product_id", Q(of)},
            {"quantity", "5"},
            {"updated_at", Next()}},
           false);
  };
  stock("main tea", main_, tea);
  stock("main cola", main_, cola);
  stock("bar tea", bar_, tea);
  stock("other bun", other_, bun);
  const std::unique_ptr<repository::InventoryRepository> inventory =
      repository::NewInventoryRepository();
  // Ordered by product name, then by record id, which is random: the two "Tea" records are
  // checked as a set.
  auto sorted_tail = [](LabelList labels) {
    // The first label stays in place, so Cola must really come first. Only the rest is sorted,
    // which turns either order of the two teas into "bar tea", "main tea". The size check keeps
    // begin() + 1 valid for an empty page.
    if (labels.size() > 1) std::sort(labels.begin() + 1, labels.end());
    return labels;
  };
  ExpectPages(
      {
          {"whole organization", {org_a_}, 10, 0, {"main cola", "bar tea", "main tea"}, 3},
          {"offset past the end", {org_a_}, 2, 3, {}, 3},
          {"one outlet", {org_a_, main_}, 10, 0, {"main cola", "main tea"}, 2},
          {"one outlet, last page", {org_a_, main_}, 1, 1, {"main tea"}, 2},
          {"one outlet, past the end", {org_a_, main_}, 1, 2, {}, 2},
          {"outlet of another organization", {org_a_, other_}, 10, 0, {}, 0},
          {"other organization", {org_b_}, 10, 0, {"other bun"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        InventoryFilters filter;
        filter.organization_id = scope.organization;
        // Assigned as it is: an empty outlet leaves the filter at the whole organization.
        filter.outlet_id = scope.outlet;
        if (matching) filter.category_id = category;
        KORVEL_TRY(auto page, inventory->List(db_, filter, limit, offset));
        KORVEL_TRY(const int64_t counted, inventory->Count(db_, filter));
        EXPECT_EQ(counted, page.total);
        // The labels show only which records came back; this checks that each was also loaded with
        // its product.
        for (const auto& record : page.records) EXPECT_NE(record.Product, nullptr);
        Listed listed = Labeled(page.records, page.total);
        // Applied after labeling and before the comparison. Pages of one outlet hold at most two
        // records here, and with the first kept in place their order is still checked exactly.
        listed.labels = sorted_tail(std::move(listed.labels));
        return listed;
      });
}

TEST_F(ListRepositoryTest, InventoryMovementsNewestFirst) {
  // Neither id has a row behind it, so the list must not drop movements whose product or user
  // cannot be found.
  const util::Uuid product = util::Uuid::NewV4();
  const util::Uuid user = util::Uuid::NewV4();
  auto move = [&](const std::string& label, const util::Uuid& org, const util::Uuid& outlet) {
    // The time is drawn by Next() while the columns are built, so the calls below set the order:
    // main 1 at minute 4, bar 1 at 5, other 1 at 6 and main 2 at 7. Newest first therefore starts
    // with main 2.
    Insert("inventory_movements", label,
           {{"organization_id", Q(org)},
            {"outlet_id", Q(outlet)},
            {"product_id", Q(product)},
            {"movement_type", "'adjustment'"},
            {"quantity", "1"},
            {"previous_quantity", "0"},
            {"new_quantity", "1"},
            {"user_id", Q(user)},
            {"created_at", Next()}},
           false);
  };
  move("main 1", org_a_, main_);
  move("bar 1", org_a_, bar_);
  move("other 1", org_b_, other_);
  move("main 2", org_a_, main_);
  const std::unique_ptr<repository::InventoryMovementRepository> movements =
      repository::NewInventoryMovementRepository();
  ExpectPages(
      {
          {"whole organization", {org_a_}, 10, 0, {"main 2", "bar 1", "main 1"}, 3},
          {"last short page", {org_a_}, 2, 2, {"main 1"}, 3},
          {"offset past the end", {org_a_}, 2, 3, {}, 3},
          {"one outlet", {org_a_, main_}, 10, 0, {"main 2", "main 1"}, 2},
          {"one outlet, last page", {org_a_, main_}, 1, 1, {"main 1"}, 2},
          {"outlet of another organization", {org_a_, other_}, 10, 0, {}, 0},
          {"other organization", {org_b_}, 10, 0, {"other 1"}, 1},
      },
      [&](const Scope& scope, bool matching, int64_t limit, int64_t offset) -> Result<Listed> {
        InventoryMovementFilters filter;
        filter.organization_id = scope.organization;
        filter.outlet_id = scope.outlet;
        // A default time point is the clock's epoch, far before the 2024 times of the rows, so
        // this lower bound is set but leaves no row out.
        if (matching) filter.date_from = util::Time{};
        KORVEL_TRY(auto page, movements->List(db_, filter, limit, offset));
        // Counting with the same filter covers the outlet cases too: org_a_ with main_ must give 2
        // from both calls, and with `other` 0.
        KORVEL_TRY(const int64_t counted, movements->Count(db_, filter));
        EXPECT_EQ(counted, page.total);
        return Labeled(page.movements, page.total);
      });
}

}  // namespace
}  // namespace korvel::repository
