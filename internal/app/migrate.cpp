/*
 * Applies a schema text to a database and reports what that added, by listing the catalog before
 * and after and subtracting one listing from the other. The migrate command loads the
 * configuration, hands the embedded schema to ApplySchema and prints the outcome. Inside the
 * single transaction the order matters: lock, first listing, statements, second listing, commit.
 * Server notices gathered on the way travel back with the result, while a connection or SQL
 * failure comes back as a one-line error that becomes exit status 1.
 */
#include "internal/app/migrate.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <pqxx/pqxx>
#include <set>

#include "config/config.h"
#include "internal/db/schema.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::app {

namespace {

// Serialises concurrent schema runs (two instances starting at once).
constexpr const char* kLockSchema = "SELECT pg_advisory_xact_lock(hashtext('korvel-pos schema'))";

// Every object of the current schema, as "kind name" with the name of the owning table where
// the object belongs to one.
constexpr const char* kSchemaObjects = R"sql(
SELECT kind, name, owner FROM (
  SELECT CASE c.relkind WHEN 'r' THEN 'table' WHEN 'p' THEN 'table' WHEN 'i' THEN 'index'
           WHEN 'S' THEN 'sequence' WHEN 'v' THEN 'view' WHEN 'm' THEN 'materialized view'
           ELSE 'relation' END AS kind,
         c.relname::text AS name,
         coalesce(t.relname::text, '') AS owner
    FROM pg_class c
    JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_index x ON x.indexrelid = c.oid
    LEFT JOIN pg_class t ON t.oid = x.indrelid
   WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'i', 'S', 'v', 'm')
  UNION ALL
  SELECT 'column', c.relname || '.' || a.attname, c.relname::text
    FROM pg_attribute a
    JOIN pg_class c ON c.oid = a.attrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') AND a.attnum > 0
     AND NOT a.attisdropped
  UNION ALL
  SELECT 'constraint', co.conname::text, coalesce(c.relname::text, '')
    FROM pg_constraint co
    JOIN pg_namespace n ON n.oid = co.connamespace
    LEFT JOIN pg_class c ON c.oid = co.conrelid
   WHERE n.nspname = current_schema()
  UNION ALL
  SELECT 'not-null constraint', c.relname || '.' || a.attname, c.relname::text
    FROM pg_attribute a
    JOIN pg_class c ON c.oid = a.attrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') AND a.attnum > 0
     AND NOT a.attisdropped AND a.attnotnull
  UNION ALL
  SELECT 'trigger', t.tgname::text, c.relname::text
    FROM pg_trigger t
    JOIN pg_class c ON c.oid = t.tgrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = current_schema() AND NOT t.tgisinternal
  UNION ALL
  SELECT 'function', p.proname::text, ''
    FROM pg_proc p
    JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = current_schema()
) objects
)sql";

// The owner is the bare name of the table that an index, column, constraint or trigger belongs to.
// It is empty for a table itself and for a function.
struct SchemaObject {
  std::string kind;
  std::string owner;
};
using Snapshot = std::map<std::string, SchemaObject>;  // "kind name" -> object

// Reads through the caller's transaction, so the second listing sees objects that are not
// committed yet. A column "note" of "orders" gets the key "column orders.note" and the owner
// "orders".
Snapshot TakeSnapshot(pqxx::work& work) {
  Snapshot snapshot;
  for (const auto& row : work.exec(kSchemaObjects)) {
    std::string kind = row[0].c_str();
    snapshot[kind + " " + row[1].c_str()] = SchemaObject{kind, row[2].c_str()};
  }
  return snapshot;
}

// New objects, without the columns and constraints of tables that are new themselves (their
// creation says it all). A column that became NOT NULL counts as a new not-null constraint.
SchemaChanges Difference(const Snapshot& before, const Snapshot& after) {
  // A separate pass is needed because the map is sorted by key: "column ..." and "constraint ..."
  // come before "table ...", so a single pass would judge columns before knowing that their table
  // is new.
  std::set<std::string> new_tables;
  for (const auto& [key, object] : after) {
    // "table " is six characters long, so "table orders" leaves "orders", the form in which owners
    // are stored.
    if (object.kind == "table" && !before.contains(key)) new_tables.insert(key.substr(6));
  }
  SchemaChanges changes;
  for (const auto& [key, object] : after) {
    // Only the presence of a key is compared, so a column whose type changed under the same name
    // is not listed.
    if (before.contains(key)) continue;
    // With "orders" new, "column orders.note" is left out, but "index idx_orders_outlet_id" is
    // still listed because indexes and triggers are not among these kinds.
    bool part_of_new_table = (object.kind == "column" || object.kind == "constraint" ||
                              object.kind == "not-null constraint") &&
                             new_tables.contains(object.owner);
    if (!part_of_new_table) changes.created.push_back(key);
  }
  return changes;
}

// Keeps the warnings and notices the server sends while the schema runs.
class NoticeCollector final : public pqxx::errorhandler {
 public:
  // The base class registers the handler with the connection. The vector is held by reference and
  // must outlive the collector.
  NoticeCollector(pqxx::connection_base& conn, std::vector<std::string>& out)
      : pqxx::errorhandler(conn), out_(out) {}
  bool operator()(const char msg[]) noexcept override {
    // An exception leaving this noexcept function would end the process, so a failed allocation
    // costs just the message.
    try {
      out_.push_back(util::Trim(msg));
    } catch (...) {
    }
    // False tells libpqxx not to pass the message on to handlers registered earlier.
    return false;
  }

 private:
  std::vector<std::string>& out_;
};

std::string FirstLine(std::string_view text) { return util::Trim(text.substr(0, text.find('\n'))); }

// Compares the whole trimmed line without regard to case: "  commit; " matches, while "COMMIT; --
// done" does not.
bool IsTransactionControl(std::string_view line) {
  std::string statement = util::Trim(line);
  std::transform(statement.begin(), statement.end(), statement.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static const std::set<std::string> kControl{
      "BEGIN;",  "BEGIN TRANSACTION;", "BEGIN WORK;", "START TRANSACTION;",
      "COMMIT;", "COMMIT WORK;",       "END;",        "COMMIT TRANSACTION;"};
  return kControl.contains(statement);
}

}  // namespace

std::string WithoutTransactionControl(std::string_view schema) {
  std::string out;
  out.reserve(schema.size());
  size_t pos = 0;
  while (pos < schema.size()) {
    size_t end = schema.find('\n', pos);
    // The last line may lack a newline; it then ends with the text, and pos moves past the size to
    // stop the loop.
    if (end == std::string_view::npos) end = schema.size();
    std::string_view line = schema.substr(pos, end - pos);
    if (!IsTransactionControl(line)) out += line;
    out += '\n';  // an emptied line keeps the line numbers of error messages
    pos = end + 1;
  }
  return out;
}

Result<SchemaChanges> ApplySchema(const std::string& dsn, std::string_view schema) {
  std::unique_ptr<pqxx::connection> conn;
  try {
    // Connecting has its own try block so that a database out of reach is reported as
    // kUnavailable, apart from a schema that fails to run.
    conn = std::make_unique<pqxx::connection>(dsn);
  } catch (const std::exception& e) {
    return Fail("failed to connect to database: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
  try {
    std::vector<std::string> warnings;
    // Declared between the vector it fills and the transaction, so it is destroyed after the
    // transaction and before the vector.
    NoticeCollector collector(*conn, warnings);
    pqxx::work work(*conn);
    // Must come before the first listing. A second instance waits here until the first one's
    // transaction ends, and its listing then already contains the objects the first created, so it
    // does not report them as its own.
    work.exec(kLockSchema);
    Snapshot before = TakeSnapshot(work);
    work.exec(WithoutTransactionControl(schema));
    Snapshot after = TakeSnapshot(work);
    // An exception before this point destroys the transaction uncommitted, which rolls back
    // whatever the schema had done so far.
    work.commit();
    SchemaChanges changes = Difference(before, after);
    changes.warnings = std::move(warnings);
    return changes;
  } catch (const std::exception& e) {
    return Fail("failed to apply the schema: " + FirstLine(e.what()));
  }
}

int RunMigrate(std::ostream& out, std::ostream& err) {
  const config::Config& cfg = config::LoadConfig();
  logger::Setup("fatal", cfg.log.log_format);
  // A database that does not answer must not hang the command.
  std::string dsn = cfg.database.LibpqConnectionString() + " connect_timeout=10";
  auto applied = ApplySchema(dsn, db::EmbeddedSchema());
  if (!applied) {
    err << "migrate: " << applied.error().message << "\n";
    return 1;
  }
  // Warnings go to the error stream and leave the exit status at 0.
  for (const auto& warning : applied->warnings) err << "migrate: " << warning << "\n";
  const std::string target =
      "database \"" + cfg.database.db + "\" on " + cfg.database.host + ":" + cfg.database.port;
  if (applied->created.empty()) {
    out << "schema up to date: nothing to change in " << target << "\n";
  } else {
    std::map<std::string, int> counts;
    for (const auto& item : applied->created) {
      out << "created " << item << "\n";
      // Two tables and one index give {index: 1, table: 2}, printed below in key order as ": 1
      // index, 2 tables created".
      ++counts[item.substr(0, item.rfind(' '))];  // the kind ("not-null constraint")
    }
    out << "schema applied to " << target << ":";
    bool first = true;
    for (const auto& [kind, n] : counts) {
      out << (first ? " " : ", ") << n << " " << kind << (n == 1 ? "" : "s");
      first = false;
    }
    out << " created\n";
  }
  out.flush();
  return 0;
}

}  // namespace korvel::app
