/*
 * Reads and writes the key/value settings of an outlet, with the receipt-printer settings as a
 * fixed set of six keys among them. The public methods start with LoadOutlet, which turns an
 * outlet id and the caller's organization into an outlet row or a not-found failure, so the code
 * after it works on an outlet of that organization. The printer methods then go through
 * ReadPrinterSettings and UpsertSetting, while the others work on one row by key. No state is kept
 * between calls beyond references to the database and the two repositories.
 */
#include "internal/processor/outlet_setting_processor.h"

#include "internal/processor/outlet_setting_processor.h"

#include <array>
#include <optional>
#include <utility>

namespace korvel::processor {

namespace {
// Used for a printer key that has no stored row. These defaults are applied on reading only and
// never written back, so changing one changes the answer for outlets that have not stored that
// key.
constexpr const char* kDefaultPaperSize = "80mm";
constexpr const char* kDefaultFooter = "Thank you for your purchase!";
constexpr const char* kDefaultFooterHashtag = "#ThankYou";
}  // namespace

class OutletSettingProcessorImpl final : public OutletSettingProcessor {
 public:
  OutletSettingProcessorImpl(db::Database& database,
                             const repository::OutletSettingRepository& settings,
                             const repository::OutletRepository& outlets)
      : db_(database), settings_(settings), outlets_(outlets) {}

  Result<models::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, outlet_id));
    return ReadPrinterSettings(outlet);
  }

  Result<models::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const models::UpdateOutletPrinterSettingsRequest& req) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, outlet_id));
    // Pairs a request field with the key it is stored under and the text of its failure. The field
    // is held by reference, which is valid because `req` outlives the array.
    struct Change {
      const std::optional<std::string>& value;
      const char* key;
      const char* failure;
    };
    const std::array<Change, 6> changes{{
        {req.outlet_name, repository::kPrinterOutletNameKey, "failed to update outlet name"},
        {req.address, repository::kPrinterAddressKey, "failed to update address"},
        {req.phone_number, repository::kPrinterPhoneNumberKey, "failed to update phone number"},
        {req.paper_size, repository::kPrinterPaperSizeKey, "failed to update paper size"},
        {req.footer, repository::kPrinterFooterKey, "failed to update footer"},
        {req.footer_hashtag, repository::kPrinterFooterHashtagKey,
         "failed to update footer hashtag"},
    }};
    // One key at a time and no transaction: keys written before a failure stay written.
    for (const auto& change : changes) {
      // An absent field leaves its row alone; a present empty string is written. After a request
      // with footer "", the row holds "" and later reads give "" instead of the default footer.
      if (!change.value) continue;
      if (auto written = UpsertSetting(outlet.id, change.key, *change.value); !written) {
        return Fail(Wrap(change.failure, written.error()));
      }
    }
    // The answer is read back from the database, so it also carries the stored values and defaults
    // of the keys this request left out.
    return ReadPrinterSettings(outlet);
  }

  Result<models::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id,
      const models::CreateOutletSettingRequest& req) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, req.outlet_id));
    const std::string taken = "setting with key '" + req.key + "' already exists for this outlet";
    // Only a row that was found stops the create here. When the lookup fails, for a missing row or
    // another reason, the insert goes ahead and its own result decides.
    if (auto existing = settings_.GetByOutletIDAndKey(db_, outlet.id, req.key); existing) {
      return Fail(taken);
    }
    entities::OutletSetting setting;
    setting.outlet_id = outlet.id;
    setting.key = req.key;
    setting.value = req.value;
    if (auto created = settings_.Create(db_, setting); !created) {
      // A concurrent create of the same key lost the race on the unique index.
      if (created.error().IsUniqueViolation() &&
          created.error().constraint == repository::kOutletSettingKeyIndex) {
        // Same text as the early check, so the caller gets one answer for a duplicate whichever
        // step noticed it.
        return Fail(taken);
      }
      return Fail(Wrap("failed to create setting", created.error()));
    }
    return setting;
  }

  Result<models::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                   const util::Uuid& outlet_id,
                                                   const std::string& key) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, outlet_id));
    auto setting = settings_.GetByOutletIDAndKey(db_, outlet.id, key);
    if (!setting) return Fail(Wrap("setting not found", setting.error()));
    return setting;
  }

  Result<models::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const models::UpdateOutletSettingRequest& req) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, outlet_id));
    // The row is loaded first so that an unknown key fails here, and the update then changes only
    // the value on the row as it was read.
    auto setting = settings_.GetByOutletIDAndKey(db_, outlet.id, key);
    if (!setting) return Fail(Wrap("setting not found", setting.error()));
    setting->value = req.value;
    if (auto saved = settings_.Update(db_, *setting); !saved) {
      return Fail(Wrap("failed to update setting", saved.error()));
    }
    return setting;
  }

  Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                       const std::string& key) const override {
    KORVEL_TRY(auto outlet, LoadOutlet(organization_id, outlet_id));
    if (auto deleted = settings_.DeleteByOutletIDAndKey(db_, outlet.id, key); !deleted) {
      return Fail(Wrap("failed to delete setting", deleted.error()));
    }
    return {};
  }

 private:
  // The outlet when it exists and belongs to the organization, else
  // "outlet not found: record not found".
  Result<entities::Outlet> LoadOutlet(const util::Uuid& organization_id,
                                      const util::Uuid& outlet_id) const {
    auto outlet = outlets_.GetByID(db_, outlet_id);
    // Any failure of the lookup gets this prefix, a database error included; the wrapped cause
    // tells them apart.
    if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
    if (outlet->organization_id != organization_id) {
      return Fail(Wrap("outlet not found", NotFoundError()));
    }
    return outlet;
  }

  Result<models::OutletPrinterSettings> ReadPrinterSettings(const entities::Outlet& outlet) const {
    KORVEL_TRY_WRAP(auto stored, settings_.GetPrinterSettingsByOutletID(db_, outlet.id),
                    "failed to get printer settings");
    // A stored value is used as it is, the empty string included; the default applies only to
    // a missing row.
    auto value = [&stored](const char* key, std::string fallback) {
      auto it = stored.find(key);
      return it == stored.end() ? std::move(fallback) : it->second;
    };
    models::OutletPrinterSettings out;
    // The name falls back to the outlet's own name, so an outlet called "Main" with no stored name
    // is reported as "Main" and follows later renames until a value is stored. Address and phone
    // number have no default text and come out empty.
    out.outlet_name = value(repository::kPrinterOutletNameKey, outlet.name);
    out.address = value(repository::kPrinterAddressKey, "");
    out.phone_number = value(repository::kPrinterPhoneNumberKey, "");
    out.paper_size = value(repository::kPrinterPaperSizeKey, kDefaultPaperSize);
    out.footer = value(repository::kPrinterFooterKey, kDefaultFooter);
    out.footer_hashtag = value(repository::kPrinterFooterHashtagKey, kDefaultFooterHashtag);
    return out;
  }

  // Writes one key: inserts it, or replaces the value of the row the outlet already has.
  Status UpsertSetting(const util::Uuid& outlet_id, const std::string& key,
                       const std::string& value) const {
    entities::OutletSetting setting;
    setting.outlet_id = outlet_id;
    setting.key = key;
    setting.value = value;
    return settings_.Upsert(db_, setting);
  }

  // Borrowed, not owned: the objects behind these references must outlive the processor.
  db::Database& db_;
  const repository::OutletSettingRepository& settings_;
  const repository::OutletRepository& outlets_;
};

std::unique_ptr<OutletSettingProcessor> NewOutletSettingProcessor(
    db::Database& database, const repository::OutletSettingRepository& settings,
    const repository::OutletRepository& outlets) {
  return std::make_unique<OutletSettingProcessorImpl>(database, settings, outlets);
}

}  // namespace korvel::processor
