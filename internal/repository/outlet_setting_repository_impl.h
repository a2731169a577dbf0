/*
 * Declares the concrete repository for outlet settings. It declares no data members: what a call
 * works on arrives as arguments, and the executor decides whether the call joins an open
 * transaction.
 */
#pragma once

#include "internal/repository/outlet_setting_repository.h"

namespace korvel::repository {

class OutletSettingRepositoryImpl final : public OutletSettingRepository {
 public:
  // Create, Update and Upsert change `setting` in place, so a caller that still needs the values
  // it passed in must keep its own copy.
  Status Create(db::Executor& ex, entities::OutletSetting& setting) const override;
  Result<entities::OutletSetting> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::OutletSetting> GetByOutletIDAndKey(db::Executor& ex, const util::Uuid& outlet_id,
                                                      const std::string& key) const override;
  Result<std::vector<entities::OutletSetting>> GetByOutletID(
      db::Executor& ex, const util::Uuid& outlet_id) const override;
  Status Update(db::Executor& ex, entities::OutletSetting& setting) const override;
  Status Upsert(db::Executor& ex, entities::OutletSetting& setting) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status DeleteByOutletIDAndKey(db::Executor& ex, const util::Uuid& outlet_id,
                                const std::string& key) const override;
  Result<std::map<std::string, std::string>> GetPrinterSettingsByOutletID(
      db::Executor& ex, const util::Uuid& outlet_id) const override;
};

}  // namespace korvel::repository
