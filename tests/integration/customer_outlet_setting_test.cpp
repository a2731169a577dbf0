// The operations that no route reaches yet, run against a real database: the walk-in default
// customer and the generic outlet-setting operations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "internal/processor/customer_processor.h"
#include "internal/processor/outlet_setting_processor.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/outlet_setting_repository.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

// The repositories and processors all work on one test database, so a test can act through a
// processor and then check the outcome through a repository or a raw count.
class DefaultCustomerAndSettingsTest : public ::testing::Test {
 protected:
  // Returns the id as text, so a caller needing a Uuid parses it. No row is inserted for the
  // organization itself.
  std::string NewOutlet(const util::Uuid& organization_id) {
    const std::string id = util::Uuid::NewV4().ToString();
    db_.Exec("INSERT INTO outlets (id, organization_id, name, created_at, updated_at) VALUES ('" +
             id + "', '" + organization_id.ToString() + "', 'Front', now(), now())");
    return id;
  }

  // Declaration order matters: the processors are built from the database and the dereferenced
  // repositories, so those must be declared first, and they are destroyed last.
  testing::TestDatabase db_;
  const std::unique_ptr<repository::CustomerRepository> customers_ =
      repository::NewCustomerRepository();
  const std::unique_ptr<repository::OutletRepository> outlets_ = repository::NewOutletRepository();
  const std::unique_ptr<repository::OutletSettingRepository> settings_ =
      repository::NewOutletSettingRepository();
  const std::unique_ptr<processor::CustomerProcessor> customer_processor_ =
      processor::NewCustomerProcessor(*customers_, db_.Db());
  const std::unique_ptr<processor::OutletSettingProcessor> setting_processor_ =
      processor::NewOutletSettingProcessor(db_.Db(), *settings_, *outlets_);
};

TEST_F(DefaultCustomerAndSettingsTest, EnsureDefaultCustomerCreatesOneWalkInCustomer) {
  const util::Uuid org = util::Uuid::NewV4();
  // All eight slots exist before a thread starts. Each thread writes only its own element, so no
  // lock is needed as long as the vector is not resized.
  std::vector<Result<models::CustomerResponse>> results(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value because the loop variable changes while the threads run; the
    // rest is captured by reference and outlives them, as they are joined below.
    threads.emplace_back([&, i] { results[i] = customer_processor_->EnsureDefaultCustomer(org); });
  }
  // Joining comes before the first assertion, which could leave the test while threads still run,
  // and before the results are read.
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->id, results[0]->id);
    EXPECT_EQ(r->name, "Walk In Customer");
    EXPECT_TRUE(r->is_default);
    EXPECT_TRUE(r->is_active);
  }
  // Equal ids in the replies would not reveal a surplus row, so the table is counted as well.
  EXPECT_EQ(
      db_.Count("SELECT count(*) FROM customers WHERE organization_id = '" + org.ToString() + "'"),
      1);

  // An existing default is answered as it is.
  entities::Customer other;
  other.organization_id = org;
  other.name = "Regular";
  other.metadata = entities::Metadata::Empty();
  ASSERT_TRUE(customers_->Create(db_.Db(), other));
  // The default moves to Regular, so the next call must answer with that customer rather than
  // bring back the walk-in one.
  ASSERT_TRUE(customer_processor_->SetDefaultCustomer(other.id, org));
  auto ensured = customer_processor_->EnsureDefaultCustomer(org);
  ASSERT_TRUE(ensured);
  EXPECT_EQ(ensured->id, other.id);
}

TEST_F(DefaultCustomerAndSettingsTest, SetAsDefaultOfAVanishedCustomerChangesNothing) {
  const util::Uuid org = util::Uuid::NewV4();
  auto walk_in = customer_processor_->EnsureDefaultCustomer(org);
  ASSERT_TRUE(walk_in);
  // The id belongs to no customer. Should the call clear the old default before noticing that, the
  // rollback of the failed transaction is what keeps the walk-in customer as default.
  auto set = db_.Db().RunInTransaction(
      [&](db::Executor& tx) { return customers_->SetAsDefault(tx, util::Uuid::NewV4(), org); });
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message, "record not found");
  auto still = customers_->GetDefaultCustomer(db_.Db(), org);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->id, walk_in->id);
}

TEST_F(DefaultCustomerAndSettingsTest, GenericSettingOperations) {
  const util::Uuid org = util::Uuid::NewV4();
  const util::Uuid outlet = util::Uuid::Parse(NewOutlet(org)).value();

  // The fields are outlet, key and value, in that order. The same request is sent twice, and the
  // second must be refused because the key is already taken for this outlet.
  models::CreateOutletSettingRequest create{outlet, "tax_label", "VAT"};
  auto created = setting_processor_->CreateSetting(org, create);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(created->value, "VAT");
  auto again = setting_processor_->CreateSetting(org, create);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "setting with key 'tax_label' already exists for this outlet");

  auto updated = setting_processor_->UpdateSetting(org, outlet, "tax_label", {"GST"});
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ(setting_processor_->GetSetting(org, outlet, "tax_label")->value, "GST");

  auto missing = setting_processor_->GetSetting(org, outlet, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "setting not found: record not found");
  // Deleting is repeatable: a key that does not exist succeeds, although reading the same key is
  // an error.
  EXPECT_TRUE(setting_processor_->DeleteSetting(org, outlet, "nope"));
  EXPECT_TRUE(setting_processor_->DeleteSetting(org, outlet, "tax_label"));
  EXPECT_FALSE(setting_processor_->GetSetting(org, outlet, "tax_label"));

  // Another organization's outlet is missing for every operation, and nothing is written.
  const util::Uuid stranger = util::Uuid::NewV4();
  // The outlet check must come first. tax_label is already deleted, so an owner's read would
  // report a missing setting and an owner's delete would succeed; the stranger gets the outlet
  // error from all four calls.
  const std::string not_found = "outlet not found: record not found";
  EXPECT_EQ(setting_processor_->CreateSetting(stranger, create).error().message, not_found);
  EXPECT_EQ(setting_processor_->GetSetting(stranger, outlet, "tax_label").error().message,
            not_found);
  EXPECT_EQ(setting_processor_->UpdateSetting(stranger, outlet, "tax_label", {"x"}).error().message,
            not_found);
  EXPECT_EQ(setting_processor_->DeleteSetting(stranger, outlet, "tax_label").error().message,
            not_found);
  // The owner's only setting was deleted above, so any row counted here would have been written by
  // the stranger's calls.
  EXPECT_EQ(db_.Count("SELECT count(*) FROM outlet_settings WHERE outlet_id = '" +
                      outlet.ToString() + "'"),
            0);
}

}  // namespace
}  // namespace korvel
