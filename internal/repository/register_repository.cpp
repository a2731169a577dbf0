/*
 * Reads and writes registers through fixed, named SQL statements and turns the returned rows back
 * into Register objects. The statement texts are put together once at program start; a method then
 * picks a statement, binds its parameters in placeholder order and reads the result. No state is
 * kept between calls, so transactions and row locks belong to the executor the caller passes.
 * Listing runs a count first and then, if there is something to show, a page query under the same
 * filter.
 */
#include "internal/repository/register_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"

namespace korvel::repository {

namespace {

using entities::Register;

// Has to stay above the statements that concatenate it: objects at namespace scope in one file are
// initialized from top to bottom, so a statement placed earlier would read a string not yet
// constructed.
const std::string kColumns = db::ColumnList<Register>();

const db::ComposedStatement kInsertRegister{"registers_insert", db::InsertSql<Register>()};

const db::ComposedStatement kSelectRegister{
    "registers_select_by_id",
    "SELECT " + kColumns + " FROM registers WHERE id = $1 AND organization_id = $2"};

const db::ComposedStatement kSelectRegisterForUpdate{
    "registers_select_for_update",
    "SELECT " + kColumns + " FROM registers WHERE id = $1 AND organization_id = $2 FOR UPDATE"};

// A NULL $3 switches the exclusion off, as for a new register; a rename passes the register's own
// id so that it does not collide with itself. The casts give the parameter a type in the bare NULL
// test.
constexpr db::Statement kExistsRegisterByName{
    "registers_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM registers WHERE outlet_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

constexpr db::Statement kRegisterHasSessions{
    "registers_has_sessions",
    "SELECT EXISTS (SELECT 1 FROM register_sessions WHERE register_id = $1)"};

// The outlet and organization of a register are not among the written columns, so changes to them
// in the caller's object are not saved, and the returned row puts the stored values back.
const db::ComposedStatement kUpdateRegister{
    "registers_update",
    "UPDATE registers SET name = $2, is_active = $3, updated_at = $4 WHERE id = $1 RETURNING " +
        kColumns};

constexpr db::Statement kDeleteRegister{"registers_delete", "DELETE FROM registers WHERE id = $1"};

// The list as the back office opens it, the organization's registers alone (see ListQuery).
constexpr db::Statement kCountRegistersOfOrganization{
    "registers_count_of_organization", "SELECT count(*) FROM registers WHERE organization_id = $1"};

const db::ComposedStatement kListRegistersOfOrganization{
    "registers_list_of_organization",
    "SELECT " + kColumns +
        " FROM registers WHERE organization_id = $1 ORDER BY created_at, id LIMIT $2 OFFSET $3"};

// Filters: $1 organization, $2 outlet or NULL, $3 active flag or NULL.
#define KORVEL_REGISTER_LIST_WHERE                  \
  " WHERE organization_id = $1"                     \
  " AND ($2::uuid IS NULL OR outlet_id = $2::uuid)" \
  " AND ($3::boolean IS NULL OR is_active = $3::boolean)"

constexpr db::Statement kCountRegisters{
    "registers_count_list", "SELECT count(*) FROM registers" KORVEL_REGISTER_LIST_WHERE};

// The id settles the order of rows with equal created_at; without it, neighbouring pages could
// repeat or skip such rows.
const db::ComposedStatement kListRegisters{"registers_list",
                                           "SELECT " + kColumns +
                                               " FROM registers" KORVEL_REGISTER_LIST_WHERE
                                               " ORDER BY created_at, id LIMIT $4 OFFSET $5"};

#undef KORVEL_REGISTER_LIST_WHERE

ListQuery RegisterListQuery(const RegisterListFilter& filter) {
  // Tests whether the flag was given, not its value: a filter of is_active = false takes the
  // filtered statements below, binds "false" to $3 and lists the inactive registers.
  if (!filter.outlet_id && !filter.is_active) {
    return {kCountRegistersOfOrganization, kListRegistersOfOrganization,
            db::Params::Of(filter.organization_id)};
  }
  return {kCountRegisters, kListRegisters,
          db::Params::Of(filter.organization_id, filter.outlet_id,
                         filter.is_active
                             ? std::optional<std::string>(*filter.is_active ? "true" : "false")
                             : std::nullopt)};
}

}  // namespace

class RegisterRepositoryImpl final : public RegisterRepository {
 public:
  Status Create(db::Executor& ex, Register& record) const override {
    // Must come before InsertParams, which reads the values this fills in.
    record.BeforeCreate();
    KORVEL_TRY(record,
               db::ReadOne<Register>(ex.QueryOne(kInsertRegister, db::InsertParams(record))));
    return {};
  }
  Result<Register> GetByID(db::Executor& ex, const util::Uuid& id,
                           const util::Uuid& organization_id) const override {
    return db::ReadOne<Register>(ex.QueryOne(kSelectRegister, db::Params::Of(id, organization_id)));
  }
  Result<Register> GetForUpdate(db::Executor& ex, const util::Uuid& id,
                                const util::Uuid& organization_id) const override {
    return db::ReadOne<Register>(
        ex.QueryOne(kSelectRegisterForUpdate, db::Params::Of(id, organization_id)));
  }
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& outlet_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override {
    return db::ReadScalar<bool>(
        ex.QueryOne(kExistsRegisterByName, db::Params::Of(outlet_id, name, exclude_id)));
  }
  Result<bool> HasSessions(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadScalar<bool>(ex.QueryOne(kRegisterHasSessions, db::Params::Of(id)));
  }
  Status Update(db::Executor& ex, Register& record) const override {
    // Set on the caller's object before the statement runs, so after a failed update the object
    // carries a time the table does not have.
    record.updated_at = util::Now();
    KORVEL_TRY(record, db::ReadOne<Register>(ex.QueryOne(
                           kUpdateRegister, db::Params::Of(record.id, record.name, record.is_active,
                                                           record.updated_at))));
    return {};
  }
  // The number of deleted rows is not looked at, so an id without a row also returns success.
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteRegister, db::Params::Of(id)));
    return {};
  }
  Result<std::pair<std::vector<Register>, int64_t>> List(db::Executor& ex,
                                                         const RegisterListFilter& filter,
                                                         int64_t limit,
                                                         int64_t offset) const override {
    ListQuery query = RegisterListQuery(filter);
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    std::vector<Register> page;
    if (total > 0) {
      // Appended last so that the numbers fit either page statement: $2 and $3 after the
      // organization alone, $4 and $5 after the three filter values. An offset past the end gives
      // an empty page with the true total.
      query.params.Add(limit).Add(offset);
      KORVEL_TRY(page, db::ReadRows<Register>(ex.Exec(query.page, query.params)));
    }
    return std::make_pair(std::move(page), total);
  }
};

std::unique_ptr<RegisterRepository> NewRegisterRepository() {
  return std::make_unique<RegisterRepositoryImpl>();
}

}  // namespace korvel::repository
