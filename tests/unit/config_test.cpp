// Run mode, reading and decoding of the configuration file, and the connection strings.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "config/config.h"

namespace {

using korvel::config::Config;
using korvel::config::ParseConfig;
using korvel::config::ReadConfig;
using korvel::config::RunMode;

// RunMode takes the raw environment text, null included, and matches it exactly, without trimming
// or case folding. " production" with a leading space therefore becomes "development", as does
// "PRODUCTION"; neither selects the production settings.
TEST(RunMode, OnlyTheThreeModesAreKept) {
  struct Case {
    const char* env;
    const char* mode;
  };
  const Case cases[] = {
      {nullptr, "development"},       {"", "development"},          {"local", "local"},
      {"development", "development"}, {"production", "production"}, {"PRODUCTION", "development"},
      {"Local", "development"},       {"staging", "development"},   {" production", "development"},
      {"production ", "development"},
  };
  for (const auto& c : cases) {
    // Null gets its own label so that a failure report tells the unset case from the empty one.
    SCOPED_TRACE(c.env ? c.env : "<unset>");
    EXPECT_EQ(RunMode(c.env), c.mode);
  }
}

// A temporary working folder with an infra/ subfolder.
class ConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern must be a writable
    // array, and dir_ is copied from it only afterwards.
    char pattern[] = "/tmp/korvel-config-XXXXXX";
    // A fatal failure here returns before dir_ is set, and gtest then skips the test body.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/infra");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Opening the stream truncates the file, so a second Write to the same name replaces the first.
  // The temporary stream is destroyed at the end of the statement, which flushes and closes it; a
  // ReadConfig on the next line sees the whole text.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/infra/" + name) << text;
  }

  std::string dir_;
};

// rfind(prefix, 0) can match only at position 0, so comparing its result with 0 is a starts-with
// test. Only the prefix of the message is fixed; what follows it may vary.
TEST_F(ConfigDirTest, MissingFileIsAReadFailure) {
  auto loaded = ReadConfig(dir_, "development");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message.rfind("failed to read config file: ", 0), 0u)
      << loaded.error().message;

  // The file of another mode does not stand in for the missing one.
  Write("development.yaml", "server:\n  port: \"1\"\n");
  auto production = ReadConfig(dir_, "production");
  ASSERT_FALSE(production);
  EXPECT_EQ(production.error().message.rfind("failed to read config file: ", 0), 0u);
}

// The three files exist side by side with different ports, so reading the wrong one shows up as a
// wrong number. The local mode has the extension .yml, the other two .yaml.
TEST_F(ConfigDirTest, EachModeReadsItsOwnFile) {
  Write("development.yaml", "server:\n  port: \"1001\"\n");
  Write("production.yaml", "server:\n  port: \"1002\"\n");
  Write("local.yml", "server:\n  port: \"1003\"\n");
  const std::map<std::string, std::string> expected = {
      {"development", "1001"}, {"production", "1002"}, {"local", "1003"}};
  for (const auto& [mode, port] : expected) {
    SCOPED_TRACE(mode);
    auto loaded = ReadConfig(dir_, mode);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->server.port, port);
  }
}

TEST_F(ConfigDirTest, UndecodableFileIsAnUnmarshalFailure) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The first two rows are not valid YAML; the others parse but hold the wrong kind of node for
  // their place. Both kinds must give the unmarshal prefix rather than the read prefix, because
  // the file itself was found.
  const Case cases[] = {
      {"broken YAML", "server: [port: 1\n"},
      {"tab indentation", "server:\n\tport: 1\n"},
      {"text where an integer is expected",
       "postgresql:\n  max-idle-connections-in-second: many\n"},
      {"text where a boolean is expected", "postgresql:\n  debug: sometimes\n"},
      {"list where a section is expected", "server:\n  - 1\n  - 2\n"},
      {"mapping where text is expected", "server:\n  port:\n    value: 1\n"},
      {"a document that is a list", "- server\n- log\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("development.yaml", c.text);
    auto loaded = ReadConfig(dir_, "development");
    ASSERT_FALSE(loaded) << "accepted: " << c.text;
    EXPECT_EQ(loaded.error().message.rfind("failed to unmarshal config: ", 0), 0u)
        << loaded.error().message;
  }
}

// The postgresql section lands in cfg->database, and keys are spelled with hyphens in some
// sections and underscores in others. The values within a section differ, so two swapped fields
// would be noticed.
TEST(ParseConfig, DecodesEverySection) {
  auto cfg = ParseConfig(R"(
server:
  port: "8081"
  common-url: "http://common"
  local-url: "http://local"
postgresql:
  host: "db.internal"
  port: "6543"
  db: "pos"
  driver: "postgres"
  username: "svc"
  password: "s3cret"
  ssl-mode: "require"
  debug: true
  max-idle-connections-in-second: 7
  max-open-connections-in-second: 0
  connection-max-life-time-in-second: 300
jwt:
  token:
    expires-ttl: 86400
    secret: "k"
log:
  log_format: "json"
  log_level: "debug"
s3:
  access_key_id: "AK"
  access_key_secret: "SK"
  endpoint: "http://s3:4569"
  bucket_name: "uploads"
  photo_folder: "photos"
  log_level: "warn"
  host_url: "http://cdn"
)");
  ASSERT_TRUE(cfg) << cfg.error().message;
  EXPECT_EQ(cfg->server.port, "8081");
  EXPECT_EQ(cfg->server.common_url, "http://common");
  EXPECT_EQ(cfg->server.local_url, "http://local");
  EXPECT_EQ(cfg->database.host, "db.internal");
  EXPECT_EQ(cfg->database.port, "6543");
  EXPECT_EQ(cfg->database.db, "pos");
  EXPECT_EQ(cfg->database.driver, "postgres");
  EXPECT_EQ(cfg->database.username, "svc");
  EXPECT_EQ(cfg->database.password, "s3cret");
  EXPECT_EQ(cfg->database.ssl_mode, "require");
  EXPECT_TRUE(cfg->database.debug);
  EXPECT_EQ(cfg->database.max_idle_connections, 7);
  EXPECT_EQ(cfg->database.max_open_connections, 0);
  EXPECT_EQ(cfg->database.connection_max_lifetime_seconds, 300);
  // chrono compares the two durations in a common unit: 300 seconds equal 5 minutes.
  EXPECT_EQ(cfg->database.ConnectionMaxLifetime(), std::chrono::minutes(5));
  EXPECT_EQ(cfg->jwt.token.expires_ttl, 86400);
  EXPECT_EQ(cfg->jwt.token.secret, "k");
  EXPECT_EQ(cfg->log.log_format, "json");
  EXPECT_EQ(cfg->log.log_level, "debug");
  EXPECT_EQ(cfg->s3.access_key_id, "AK");
  EXPECT_EQ(cfg->s3.access_key_secret, "SK");
  EXPECT_EQ(cfg->s3.endpoint, "http://s3:4569");
  EXPECT_EQ(cfg->s3.bucket_name, "uploads");
  EXPECT_EQ(cfg->s3.photo_folder, "photos");
  EXPECT_EQ(cfg->s3.log_level, "warn");
  EXPECT_EQ(cfg->s3.host_url, "http://cdn");
}

// Letter case is ignored in section and key names only; the value INFO comes back unchanged, not
// lower-cased.
TEST(ParseConfig, KeysMatchInAnyLetterCase) {
  auto cfg = ParseConfig(
      "SERVER:\n  Port: \"9000\"\nPostgreSQL:\n  SSL-Mode: disable\n"
      "  MAX-IDLE-CONNECTIONS-IN-SECOND: 3\nJWT:\n  Token:\n    SECRET: abc\n"
      "Log:\n  Log_Level: INFO\n");
  ASSERT_TRUE(cfg) << cfg.error().message;
  EXPECT_EQ(cfg->server.port, "9000");
  EXPECT_EQ(cfg->database.ssl_mode, "disable");
  EXPECT_EQ(cfg->database.max_idle_connections, 3);
  EXPECT_EQ(cfg->jwt.token.secret, "abc");
  EXPECT_EQ(cfg->log.log_level, "INFO");
}

// Unquoted 8080 is an integer to YAML, yet the port is a text field, so the decoder keeps the
// characters as written. A mapping in the same place is refused, as
// UndecodableFileIsAnUnmarshalFailure shows.
TEST(ParseConfig, ScalarsWhereTextIsExpectedAreTheirText) {
  auto cfg = ParseConfig("server:\n  port: 8080\npostgresql:\n  port: 5432\n  password: 1234567\n");
  ASSERT_TRUE(cfg) << cfg.error().message;
  EXPECT_EQ(cfg->server.port, "8080");
  EXPECT_EQ(cfg->database.port, "5432");
  EXPECT_EQ(cfg->database.password, "1234567");
}

// An empty document, a section or key without a value, an explicit null (~) and a lone comment all
// decode successfully. Missing settings are no error at this stage: the fields checked here come
// out as "", 0 or false.
TEST(ParseConfig, AbsentKeysAreEmpty) {
  for (const char* text : {"", "server:\n", "server:\n  port:\nlog: ~\n", "# only a comment\n"}) {
    SCOPED_TRACE(text);
    auto cfg = ParseConfig(text);
    ASSERT_TRUE(cfg) << cfg.error().message;
    EXPECT_EQ(cfg->server.port, "");
    EXPECT_EQ(cfg->log.log_level, "");
    EXPECT_EQ(cfg->jwt.token.secret, "");
    EXPECT_EQ(cfg->database.max_open_connections, 0);
    EXPECT_FALSE(cfg->database.debug);
  }
}

// Fields not assigned here keep the struct's defaults. The tests below count on a lifetime of 0
// and on the time zone option being present until prepared_statements is switched off.
korvel::config::Database SampleDatabase() {
  korvel::config::Database db;
  db.host = "127.0.0.1";
  db.port = "5432";
  db.db = "korvel_pos";
  db.username = "postgres";
  db.password = "postgres";
  db.ssl_mode = "disable";
  return db;
}

// The whole string is compared, so the order of the keys and the closing TimeZone=UTC are part of
// what callers may rely on.
TEST(Database, DsnIsTheExactKeyValueText) {
  EXPECT_EQ(SampleDatabase().DSN(),
            "host=127.0.0.1 port=5432 dbname=korvel_pos user=postgres password=postgres "
            "sslmode=disable TimeZone=UTC");
}

TEST(Database, LifetimeIsTheSecondsValue) {
  auto db = SampleDatabase();
  EXPECT_EQ(db.ConnectionMaxLifetime(), std::chrono::seconds(0));
  db.connection_max_lifetime_seconds = 300;
  EXPECT_EQ(db.ConnectionMaxLifetime(), std::chrono::minutes(5));
}

// What libpq itself reads out of the connection string.
std::map<std::string, std::string> LibpqView(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  std::map<std::string, std::string> out;
  if (options == nullptr) {
    // libpq may return null without a message when memory runs out, hence the fallback text.
    out["<error>"] = error ? error : "unparsable";
    // The message has been copied into the map by now; memory allocated by libpq has to go back
    // through PQfreemem.
    PQfreemem(error);
    return out;
  }
  // The array carries no length: an entry with a null keyword ends it.
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // Keywords that the string did not mention have a null value, since PQconninfoParse fills in
    // no defaults. Leaving them out lets count() tell "not given" from "given".
    if (o->val != nullptr) out[o->keyword] = o->val;
  }
  PQconninfoFree(options);
  return out;
}

// In libpq's format an empty value or one with spaces needs single quotes, and a quote or
// backslash inside needs a backslash before it. The password a'b c\'d needs all of that at once.
// Reading the result with libpq checks its meaning without fixing the exact escaping.
TEST(Database, LibpqConnectionStringSurvivesAwkwardValues) {
  const char* passwords[] = {"postgres",  "with space", "it's",     "back\\slash",
                             "a'b c\\'d", "",           "key=value"};
  for (const char* password : passwords) {
    SCOPED_TRACE(password);
    auto db = SampleDatabase();
    db.password = password;
    db.db = "db name";
    auto view = LibpqView(db.LibpqConnectionString());
    ASSERT_EQ(view.count("<error>"), 0u) << view["<error>"];
    EXPECT_EQ(view["password"], password);
    EXPECT_EQ(view["host"], "127.0.0.1");
    EXPECT_EQ(view["port"], "5432");
    EXPECT_EQ(view["dbname"], "db name");
    EXPECT_EQ(view["user"], "postgres");
    EXPECT_EQ(view["sslmode"], "disable");
    // This value contains a space of its own, so it depends on the same quoting as the password.
    EXPECT_EQ(view["options"], "-c TimeZone=UTC");
  }
}

// The settings of more than one database server: the pooler mode and the replica of the
// reports, whose left-out fields are the primary's.
TEST(ParseConfig, ReplicaAndPoolerSettings) {
  // These two settings do not default to zero: with the keys absent, prepared statements are on
  // and the lag limit is 5. Without a replica host, ReplicaDatabase answers with the primary's
  // host, here "db".
  auto defaults = ParseConfig("postgresql:\n  host: \"db\"\n");
  ASSERT_TRUE(defaults) << defaults.error().message;
  EXPECT_TRUE(defaults->database.prepared_statements);
  EXPECT_EQ(defaults->database.replica.host, "");
  EXPECT_EQ(defaults->database.replica_max_lag_seconds, 5);
  EXPECT_EQ(defaults->database.ReplicaDatabase().host, "db");

  auto cfg = ParseConfig(R"(
postgresql:
  host: "primary"
  port: "5432"
  db: "pos"
  username: "svc"
  password: "p"
  ssl-mode: "require"
  prepared-statements: false
  replica-max-lag-seconds: 0
  replica:
    host: "standby"
    port: "5433"
    password: "q"
)");
  ASSERT_TRUE(cfg) << cfg.error().message;
  EXPECT_FALSE(cfg->database.prepared_statements);
  // An explicit 0 survives; taken for an absent key it would have become 5.
  EXPECT_EQ(cfg->database.replica_max_lag_seconds, 0);
  // The merge goes field by field: "standby", 5433 and "q" come from the replica section, while
  // db, username and ssl_mode are filled from the primary. The pooler mode follows the primary
  // too.
  auto replica = cfg->database.ReplicaDatabase();
  EXPECT_EQ(replica.host, "standby");
  EXPECT_EQ(replica.port, "5433");
  EXPECT_EQ(replica.db, "pos");
  EXPECT_EQ(replica.username, "svc");
  EXPECT_EQ(replica.password, "q");
  EXPECT_EQ(replica.ssl_mode, "require");
  EXPECT_FALSE(replica.prepared_statements);

  // -1 is a well-formed integer, so its refusal shows a range check on top of the type check. The
  // other two rows fail on type: text for a section and text for a boolean.
  for (const char* text :
       {"postgresql:\n  replica-max-lag-seconds: -1\n", "postgresql:\n  replica: \"standby\"\n",
        "postgresql:\n  prepared-statements: maybe\n"}) {
    SCOPED_TRACE(text);
    auto refused = ParseConfig(text);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message.rfind("failed to unmarshal config: ", 0), 0u)
        << refused.error().message;
  }
}

// Behind PgBouncer the start-up packet may carry no server option; the pool sets the time
// zone itself then.
TEST(Database, WithoutPreparedStatementsTheConnectionStringCarriesNoOption) {
  auto db = SampleDatabase();
  db.prepared_statements = false;
  auto view = LibpqView(db.LibpqConnectionString());
  // The keyword itself has to be missing; an options entry with an empty value would still be
  // counted.
  EXPECT_EQ(view.count("options"), 0u) << view["options"];
  EXPECT_EQ(view["host"], "127.0.0.1");
  EXPECT_EQ(view["dbname"], "korvel_pos");
}

}  // namespace
