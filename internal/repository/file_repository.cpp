/*
 * Stores and reads rows of `files` with fixed SQL statements, most of them built from the entity's
 * field list, which a class without state runs on whichever executor the caller passes. Query
 * results become entities through the db record helpers, and an insert hands the stored row back
 * into the caller's object. A list first picks a count statement, a page statement and the
 * parameters they share, then runs the two in turn. The row lock and the name lock last as long as
 * a transaction, so they are useful only on an executor that is inside one.
 */
#include "internal/repository/file_repository.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/util/time.h"

namespace korvel::repository {

namespace {

// Has to stay above the composed statements: objects at namespace scope are initialised in the
// order they are written, and the ones below read this text while they are being built.
const std::string kColumns = db::ColumnList<entities::File>();

// Every column but the first, id, which comes from the column default.
constexpr auto kInsertedFields = std::apply(
    [](const auto&, const auto&... rest) { return std::tuple{rest...}; }, entities::File::Fields());

// The INSERT of the inserted columns; an absent metadata value is stored as the JSON null
// (cast from its text, not replaced by a default).
std::string InsertFileSql() {
  std::string values;
  int n = 0;
  fields::ForEach(kInsertedFields, [&](const auto& field) {
    // A field outside the table must be skipped before n grows, so that the placeholders keep step
    // with the column list and the parameters. Three stored columns, the last of them JSON, give
    // "$1, $2, $3::jsonb".
    if (!field.InTable()) return;
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    if (n > 0) values += ", ";
    values += "$" + std::to_string(++n);
    if constexpr (db::JsonColumnType<M>) values += "::jsonb";
  });
  return "INSERT INTO files (" + db::ColumnList(kInsertedFields) + ") VALUES (" + values +
         ") RETURNING " + kColumns;
}

const db::ComposedStatement kInsertFile{"files_insert", InsertFileSql()};

// Here id is $1 and the organization $2, the reverse of the methods' argument order. Both are
// uuids, so swapping them in Params::Of would still compile but compare each with the wrong
// column.
const db::ComposedStatement kSelectFileByID{
    "files_select_by_id",
    "SELECT " + kColumns + " FROM files WHERE id = $1 AND organization_id = $2 LIMIT 1"};

const db::ComposedStatement kSelectFileByIDForUpdate{
    "files_select_by_id_for_update",
    "SELECT " + kColumns + " FROM files WHERE id = $1 AND organization_id = $2 LIMIT 1 FOR UPDATE"};

// The id settles the order of rows with equal created_at, so repeated reads list them alike.
const db::ComposedStatement kSelectFilesByOrganization{
    "files_select_by_organization",
    "SELECT " + kColumns + " FROM files WHERE organization_id = $1 ORDER BY created_at, id"};

const db::ComposedStatement kSelectFilesByUser{
    "files_select_by_user", "SELECT " + kColumns +
                                " FROM files WHERE user_id = $1 AND organization_id = $2 "
                                "ORDER BY created_at, id"};

const db::ComposedStatement kUpdateFile{"files_update", db::UpdateSql<entities::File>()};

constexpr db::Statement kDeleteFile{"files_delete",
                                    "DELETE FROM files WHERE id = $1 AND organization_id = $2"};

// The name is compared across the whole table, with no organization condition, just as in the
// existence check and the name lock below.
const db::ComposedStatement kSelectFileByName{
    "files_select_by_file_name", "SELECT " + kColumns + " FROM files WHERE file_name = $1 LIMIT 1"};

constexpr db::Statement kFileNameExists{"files_file_name_exists",
                                        "SELECT EXISTS (SELECT 1 FROM files WHERE file_name = $1)"};

// Transaction-scoped advisory lock on the 64-bit hash of the key.
constexpr db::Statement kLockFileName{"files_lock_file_name",
                                      "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"};

// Optional filters as "parameter is null or condition", so one fixed statement serves every
// combination.
constexpr db::Statement kCountFiles{
    "files_count",
    "SELECT count(*) FROM files WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::uuid IS NULL OR user_id = $2::uuid) "
    "AND ($3::text IS NULL OR file_type = $3::text) "
    "AND ($4::boolean IS NULL OR is_public = $4::boolean)"};

// $1 to $4 are the same filters as in the count, which lets both statements share one parameter
// list; the page size and offset follow as $5 and $6.
const db::ComposedStatement kListFiles{
    "files_list", "SELECT " + kColumns +
                      " FROM files WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
                      "AND ($2::uuid IS NULL OR user_id = $2::uuid) "
                      "AND ($3::text IS NULL OR file_type = $3::text) "
                      "AND ($4::boolean IS NULL OR is_public = $4::boolean) "
                      "ORDER BY created_at DESC, id LIMIT $5 OFFSET $6"};

// One organization's files without further filters (see ListQuery): the count can be answered
// from idx_files_organization_created_at_id, and the page walks it backwards.
constexpr db::Statement kCountFilesOfOrganization{
    "files_count_of_organization", "SELECT count(*) FROM files WHERE organization_id = $1"};

const db::ComposedStatement kListFilesOfOrganization{
    "files_list_of_organization",
    "SELECT " + kColumns +
        " FROM files WHERE organization_id = $1 ORDER BY created_at DESC, id LIMIT $2 OFFSET $3"};

// The order of the Add calls is the numbering $1 to $4, so a filter that is not set still has to
// add its null. An empty file_type counts as not set.
db::Params FilterParams(const FileFilters& f) {
  db::Params p;
  p.Add(f.organization_id);
  p.Add(f.user_id);
  if (f.file_type && !f.file_type->empty()) {
    p.Add(*f.file_type);
  } else {
    p.Add(nullptr);
  }
  // Presence is tested, not the value: false is added as false and selects the files that are not
  // public, while an absent value adds null and selects both kinds.
  if (f.is_public) {
    p.Add(*f.is_public);
  } else {
    p.Add(nullptr);
  }
  return p;
}

ListQuery FileListQuery(const FileFilters& f) {
  // The short statements know only the organization, so any other filter must lead to the general
  // pair; a new filter needs a test here too, or it would be silently ignored. The parameters
  // number one here and four below, matching the first free placeholder, $2 or $5, of each page
  // statement.
  if (f.organization_id && !f.user_id && (!f.file_type || f.file_type->empty()) && !f.is_public) {
    return {kCountFilesOfOrganization, kListFilesOfOrganization,
            db::Params::Of(*f.organization_id)};
  }
  return {kCountFiles, kListFiles, FilterParams(f)};
}

}  // namespace

class FileRepositoryImpl final : public FileRepository {
 public:
  Status Create(db::Executor& ex, entities::File& file) const override {
    file.ApplyInsertDefaults();
    // One reading of the clock serves both columns, so a new row has equal created_at and
    // updated_at. The object is changed before the insert runs and keeps these times if it fails.
    const util::Time now = util::Now();
    file.created_at = now;
    file.updated_at = now;
    // The update form of the parameters writes an absent metadata value as the JSON null.
    db::Params params =
        db::detail::ColumnParams(file, kInsertedFields, db::detail::JsonWrite::kUpdate);
    // RETURNING supplies the whole stored row, which replaces the caller's object, including any
    // id it held before.
    KORVEL_TRY(file, db::ReadOne<entities::File>(ex.QueryOne(kInsertFile, params)));
    return {};
  }

  Result<entities::File> GetByID(db::Executor& ex, const util::Uuid& organization_id,
                                 const util::Uuid& id) const override {
    return db::ReadOne<entities::File>(
        ex.QueryOne(kSelectFileByID, db::Params::Of(id, organization_id)));
  }

  Result<entities::File> GetByIDForUpdate(db::Executor& ex, const util::Uuid& organization_id,
                                          const util::Uuid& id) const override {
    // The lock ends with the transaction, so read, change and Update belong in the same one.
    return db::ReadOne<entities::File>(
        ex.QueryOne(kSelectFileByIDForUpdate, db::Params::Of(id, organization_id)));
  }

  Result<std::vector<entities::File>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return db::ReadRows<entities::File>(
        ex.Exec(kSelectFilesByOrganization, db::Params::Of(organization_id)));
  }

  Result<std::vector<entities::File>> GetByUserID(db::Executor& ex,
                                                  const util::Uuid& organization_id,
                                                  const util::Uuid& user_id) const override {
    return db::ReadRows<entities::File>(
        ex.Exec(kSelectFilesByUser, db::Params::Of(user_id, organization_id)));
  }

  Status Update(db::Executor& ex, entities::File& file) const override {
    // Set on the caller's object as well as in the row; unlike Create, nothing is read back
    // afterwards.
    file.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateFile, db::UpdateParams(file)));
    return {};
  }

  Status Delete(db::Executor& ex, const util::Uuid& organization_id,
                const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteFile, db::Params::Of(id, organization_id)));
    return {};
  }

  Result<entities::File> GetByFileName(db::Executor& ex,
                                       const std::string& file_name) const override {
    return db::ReadOne<entities::File>(ex.QueryOne(kSelectFileByName, db::Params::Of(file_name)));
  }

  Result<bool> ExistsByFileName(db::Executor& ex, const std::string& file_name) const override {
    // EXISTS yields a row in either case, so an unused name reads as false and not as a missing
    // record.
    return db::ReadScalar<bool>(ex.QueryOne(kFileNameExists, db::Params::Of(file_name)));
  }

  Status LockFileName(db::Executor& ex, const std::string& file_name) const override {
    // Waits while another transaction holds the lock. Take it before checking the name and
    // inserting, all in one transaction. Two different names with the same hash merely wait for
    // each other.
    KORVEL_CHECK(ex.Exec(kLockFileName, db::Params::Of(file_name)));
    return {};
  }

  Result<FilePage> List(db::Executor& ex, const FileFilters& filters, int64_t limit,
                        int64_t offset) const override {
    ListQuery query = FileListQuery(filters);
    // The count has to run before limit and offset are added, because its statement has no
    // placeholders for them and PostgreSQL refuses surplus parameters.
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // Limit first, then offset, as in both page statements.
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(auto files, db::ReadRows<entities::File>(ex.Exec(query.page, query.params)));
    return FilePage{std::move(files), total};
  }
};

std::unique_ptr<FileRepository> NewFileRepository() {
  return std::make_unique<FileRepositoryImpl>();
}

}  // namespace korvel::repository
