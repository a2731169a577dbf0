/*
 * Manages the registers of an organization's outlets and the setting that says which staff roles
 * may use the till. Register operations on a single id go through Owned, which limits the read to
 * the organization and names a missing register by code. Creating and renaming check the name
 * first and leave the last word to the database index. Deleting runs in a transaction with the
 * register locked, since its outcome depends on whether sessions exist. The roles are kept as JSON
 * text in an organization setting and pass through Canonical both when written and when read.
 */
#include "internal/processor/register_processor.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/entities/organization_setting.h"
#include "internal/processor/register_session_processor.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Compared with the constraint name the database reports, so it must change together with the
// index in the schema.
constexpr const char* kNameIndex = "uq_registers_outlet_name";

Error NameTaken(const std::string& name) {
  return RegisterRefusal("register with name '" + name + "' already exists for this outlet",
                         constants::kCodeRegisterNameTaken);
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error WriteFailure(const char* step, const Error& err, const std::string& name) {
  // Both conditions are needed: a unique violation on another constraint must not be reported as a
  // taken name.
  if (err.IsUniqueViolation() && err.constraint == kNameIndex) return NameTaken(name);
  return Wrap(step, err);
}

// With `for_update` the row is locked, which is of use only when `ex` is a transaction that goes
// on to act on it. Failures other than not-found are wrapped as read errors and get no refusal
// code.
Result<entities::Register> Owned(const repository::RegisterRepository& registers, db::Executor& ex,
                                 const util::Uuid& organization_id, const util::Uuid& id,
                                 bool for_update) {
  auto found = for_update ? registers.GetForUpdate(ex, id, organization_id)
                          : registers.GetByID(ex, id, organization_id);
  if (!found && found.error().IsNotFound()) {
    return Fail(RegisterRefusal("register not found", constants::kCodeRegisterNotFound));
  }
  if (!found) return Fail(Wrap("failed to read register", found.error()));
  return found;
}

// `exclude_id` keeps a register from clashing with its own row on a rename; create has no row yet
// and passes none. A free name can be taken before the write follows, which WriteFailure then
// answers.
Status CheckNameFree(const repository::RegisterRepository& registers, db::Executor& ex,
                     const util::Uuid& outlet_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  KORVEL_TRY_WRAP(const bool taken, registers.ExistsByName(ex, outlet_id, name, exclude_id),
                  "failed to check register name uniqueness");
  if (taken) return Fail(NameTaken(name));
  return {};
}

// The roles in their one order, each once.
std::vector<std::string> Canonical(const std::vector<std::string>& roles) {
  std::vector<std::string> out;
  // Looping over the known roles, not over the input, gives the fixed order, removes duplicates
  // and drops unknown names: waiter, cashier, waiter becomes cashier, waiter.
  for (const char* role : {constants::kRoleCashier, constants::kRoleWaiter}) {
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) out.emplace_back(role);
  }
  return out;
}

}  // namespace

class RegisterProcessorImpl final : public RegisterProcessor {
 public:
  RegisterProcessorImpl(const repository::RegisterRepository& registers,
                        const repository::OutletRepository& outlets,
                        const repository::OrganizationSettingRepository& settings,
                        db::Database& database)
      : registers_(registers), outlets_(outlets), settings_(settings), db_(database) {}

  Result<models::RegisterResponse> CreateRegister(
      const util::Uuid& organization_id, const models::CreateRegisterRequest& req) const override {
    auto outlet = outlets_.GetByID(db_, req.outlet_id);
    // The organization is compared here because the outlet is read by id alone. A foreign outlet
    // and a missing one share one refusal, so the answer does not reveal which it was.
    if ((outlet && outlet->organization_id != organization_id) ||
        (!outlet && outlet.error().IsNotFound())) {
      return Fail(RegisterRefusal("outlet not found", constants::kCodeRegisterOutletNotFound));
    }
    if (!outlet) return Fail(Wrap("failed to read outlet", outlet.error()));
    KORVEL_CHECK(CheckNameFree(registers_, db_, req.outlet_id, req.name, std::nullopt));
    entities::Register record;
    record.organization_id = organization_id;
    record.outlet_id = req.outlet_id;
    record.name = req.name;
    // A register starts active unless the request says otherwise.
    record.is_active = req.is_active.value_or(true);
    if (auto created = registers_.Create(db_, record); !created) {
      return Fail(WriteFailure("failed to create register", created.error(), req.name));
    }
    return record;
  }
  Result<models::RegisterResponse> GetRegister(const util::Uuid& organization_id,
                                               const util::Uuid& id) const override {
    return Owned(registers_, db_, organization_id, id, false);
  }
  Result<models::RegisterResponse> UpdateRegister(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateRegisterRequest& req) const override {
    KORVEL_TRY(auto record, Owned(registers_, db_, organization_id, id, false));
    // An unchanged name skips the query. The check uses the stored outlet, as an update does not
    // move a register to another one.
    if (req.name && *req.name != record.name) {
      KORVEL_CHECK(CheckNameFree(registers_, db_, record.outlet_id, *req.name, record.id));
      record.name = *req.name;
    }
    if (req.is_active) record.is_active = *req.is_active;
    // `record.name` is the new name by now, so a lost race is reported with the name that was
    // asked for.
    if (auto saved = registers_.Update(db_, record); !saved) {
      return Fail(WriteFailure("failed to update register", saved.error(), record.name));
    }
    return record;
  }
  // Both outcomes count as success, and `deleted` tells the caller which one took place.
  Result<models::DeleteRegisterResponse> DeleteRegister(const util::Uuid& organization_id,
                                                        const util::Uuid& id) const override {
    return db_.InTransaction([&](db::Tx& tx) -> Result<models::DeleteRegisterResponse> {
      // Locked first: an open in flight (which holds the register in share mode) commits
      // before the sessions are looked at, so its session is seen.
      KORVEL_TRY(auto record, Owned(registers_, tx, organization_id, id, true));
      KORVEL_TRY_WRAP(const bool used, registers_.HasSessions(tx, id),
                      "failed to check register sessions");
      models::DeleteRegisterResponse out;
      if (used) {
        // The row stays for the sessions that refer to it; being inactive, the register is refused
        // by OpenSession from then on.
        record.is_active = false;
        KORVEL_CHECK_WRAP(registers_.Update(tx, record), "failed to deactivate register");
        out.message = "Register has sessions and was deactivated";
        out.deleted = false;
        return out;
      }
      KORVEL_CHECK_WRAP(registers_.Delete(tx, id), "failed to delete register");
      out.message = "Register deleted successfully";
      out.deleted = true;
      return out;
    });
  }
  Result<RegisterList> ListRegisters(const entities::RegisterListFilter& filter, int64_t page,
                                     int64_t limit) const override {
    // No organization is added here: the scope of the list is whatever `filter` carries.
    KORVEL_TRY_WRAP(auto listed,
                    registers_.List(db_, filter, limit, binding::Paging{page, limit}.Offset()),
                    "failed to list registers");
    RegisterList out;
    out.registers = std::move(listed.first);
    out.total = listed.second;
    return out;
  }
  Result<std::vector<std::string>> GetTillStaffRoles(
      const util::Uuid& organization_id) const override {
    KORVEL_TRY_WRAP(auto setting,
                    settings_.Get(db_, organization_id, entities::kSettingTillStaffRoles),
                    "failed to read till access");
    // No setting stored means that no extra role has access, which is not an error.
    if (!setting) return std::vector<std::string>{};
    // With exceptions off, malformed text gives a discarded value that is not an array. It ends as
    // an empty list, so an unreadable setting grants no role access.
    auto value = nlohmann::json::parse(setting->value, nullptr, false);
    std::vector<std::string> roles;
    if (value.is_array()) {
      for (const auto& role : value) {
        // Entries that are not strings are skipped, because get<std::string> would throw on them.
        if (role.is_string()) roles.push_back(role.get<std::string>());
      }
    }
    return Canonical(roles);
  }
  Result<std::vector<std::string>> SetTillStaffRoles(
      const util::Uuid& organization_id, const std::vector<std::string>& roles) const override {
    entities::OrganizationSetting setting;
    setting.organization_id = organization_id;
    setting.key = entities::kSettingTillStaffRoles;
    // The cleaned list is both stored and returned, so the caller sees at once if a role was
    // dropped. An empty list is stored as [] and reads back as no roles.
    const std::vector<std::string> stored = Canonical(roles);
    setting.value = nlohmann::json(stored).dump();
    KORVEL_CHECK_WRAP(settings_.Put(db_, setting), "failed to update till access");
    return stored;
  }

 private:
  // The repositories and the database are borrowed and must outlive the processor.
  const repository::RegisterRepository& registers_;
  const repository::OutletRepository& outlets_;
  const repository::OrganizationSettingRepository& settings_;
  db::Database& db_;
};

std::unique_ptr<RegisterProcessor> NewRegisterProcessor(
    const repository::RegisterRepository& registers, const repository::OutletRepository& outlets,
    const repository::OrganizationSettingRepository& settings, db::Database& database) {
  return std::make_unique<RegisterProcessorImpl>(registers, outlets, settings, database);
}

}  // namespace korvel::processor
