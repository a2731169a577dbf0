/*
 * Turns a YAML file chosen by the run mode into the process-wide Config. LoadOnce picks the mode
 * from the environment, ReadConfig finds the file and ParseConfig decodes it through a Decoder,
 * which collects the first error while the fields are read. Keys left out keep the defaults of the
 * Config structs. The result lives in one static record that LoadConfig and LoadedConfigSource
 * both refer to, and the Database methods derive connection strings and replica settings from it.
 */
#include "config/config.h"

#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "internal/util/strings.h"

namespace korvel::config {

namespace {

// Finds `key` in a mapping node regardless of letter case.
YAML::Node Child(const YAML::Node& map, std::string_view key) {
  // A null node stands for "no such key", so lookups can be chained: a key sought in an absent
  // section is simply absent too. If two keys differ only in case, the first in the document wins.
  if (!map || !map.IsMap()) return YAML::Node();
  for (const auto& item : map) {
    if (util::EqualsIgnoreCase(item.first.as<std::string>(), key)) return item.second;
  }
  return YAML::Node();
}

// Reads single values out of a mapping. A key that is absent or has a null value leaves the target
// as it was; a value of the wrong shape records an error and decoding carries on, so the caller
// must check `error` before using the results.
struct Decoder {
  std::string error;

  void Text(const YAML::Node& map, std::string_view key, std::string& out) {
    YAML::Node node = Child(map, key);
    if (!node || node.IsNull()) return;
    if (!node.IsScalar()) {
      Fail(key, "expected a scalar value");
      return;
    }
    // Takes the scalar as written, so an unquoted port: 5432 arrives as the text "5432". A quoted
    // empty text does overwrite the target, unlike a null.
    out = node.Scalar();
  }

  template <class Int>
  void Integer(const YAML::Node& map, std::string_view key, Int& out) {
    YAML::Node node = Child(map, key);
    if (!node || node.IsNull()) return;
    try {
      out = node.as<Int>();
    } catch (const YAML::Exception&) {
      Fail(key, "cannot decode '" + (node.IsScalar() ? node.Scalar() : std::string("?")) +
                    "' as an integer");
    }
  }

  void Boolean(const YAML::Node& map, std::string_view key, bool& out) {
    YAML::Node node = Child(map, key);
    if (!node || node.IsNull()) return;
    try {
      out = node.as<bool>();
    } catch (const YAML::Exception&) {
      Fail(key, "cannot decode value as a boolean");
    }
  }

  // A list of texts; a single scalar counts as a list of one.
  void TextList(const YAML::Node& map, std::string_view key, std::vector<std::string>& out) {
    YAML::Node node = Child(map, key);
    if (!node || node.IsNull()) return;
    if (node.IsScalar()) {
      out = {node.Scalar()};
      return;
    }
    if (!node.IsSequence()) {
      Fail(key, "expected a list of texts");
      return;
    }
    // Replaces the list rather than adding to it. An item that is not a scalar stops the loop with
    // the list half filled, which does no harm because ParseConfig then returns the error instead
    // of the record.
    out.clear();
    for (const auto& item : node) {
      if (!item.IsScalar()) {
        Fail(key, "expected a list of texts");
        return;
      }
      out.push_back(item.Scalar());
    }
  }

  // A section of the wrong kind is reported once here and then treated as absent, so its fields
  // add no errors of their own.
  YAML::Node Section(const YAML::Node& map, std::string_view key) {
    YAML::Node node = Child(map, key);
    if (node && !node.IsNull() && !node.IsMap()) {
      Fail(key, "expected a mapping");
      return YAML::Node();
    }
    return node;
  }

  void Fail(std::string_view key, const std::string& why) {
    // Keeps the first error only, as in 'io-threads': cannot decode 'many' as an integer. Later
    // ones are dropped.
    if (!error.empty()) return;
    error.push_back('\'');
    error.append(key);
    error.append("': ");
    error.append(why);
  }
};

}  // namespace

std::string Database::DSN() const {
  return "host=" + host + " port=" + port + " dbname=" + db + " user=" + username +
         " password=" + password + " sslmode=" + ssl_mode + " TimeZone=UTC";
}

namespace {
// Wraps a value in single quotes and puts a backslash before each quote or backslash in it, as
// libpq's key=value format needs: it's becomes 'it\'s'. An empty value becomes '', which keeps the
// next keyword from being read as the value.
std::string QuoteConnValue(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}
}  // namespace

std::string Database::LibpqConnectionString() const {
  std::string text = "host=" + QuoteConnValue(host) + " port=" + QuoteConnValue(port) +
                     " dbname=" + QuoteConnValue(db) + " user=" + QuoteConnValue(username) +
                     " password=" + QuoteConnValue(password) +
                     " sslmode=" + QuoteConnValue(ssl_mode);
  if (prepared_statements) text += " options='-c TimeZone=UTC'";
  return text;
}

// Starts from a full copy, so settings a replica cannot override, such as the pool sizes, carry
// over. With primary port 5432 and a replica that sets only its host, the result is the replica's
// host on port 5432.
Database Database::ReplicaDatabase() const {
  Database out = *this;
  if (replica.host.empty()) return out;
  auto take = [](std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
  };
  out.host = replica.host;
  take(out.port, replica.port);
  take(out.db, replica.db);
  take(out.username, replica.username);
  take(out.password, replica.password);
  take(out.ssl_mode, replica.ssl_mode);
  // The result describes a plain database with no replica of its own, so calling this method on it
  // returns the same settings.
  out.replica = Replica{};
  return out;
}

std::string RunMode(const char* env_value) {
  std::string mode = env_value ? env_value : "";
  // The match is exact: "Production" or an unset variable gives "development". LoadOnce uses the
  // result as a file name, so only these three names are ever looked for.
  if (mode == "local" || mode == "development" || mode == "production") return mode;
  return "development";
}

Result<Config> ParseConfig(std::string_view yaml_text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(yaml_text));
  } catch (const YAML::Exception& e) {
    return Fail("failed to unmarshal config: " + std::string(e.what()));
  }
  Config cfg;
  // An empty document is valid and gives the defaults.
  if (!root || root.IsNull()) return cfg;
  if (!root.IsMap()) return Fail("failed to unmarshal config: the document is not a mapping");

  Decoder d;
  YAML::Node server = d.Section(root, "server");
  d.Text(server, "port", cfg.server.port);
  d.Text(server, "common-url", cfg.server.common_url);
  d.Text(server, "local-url", cfg.server.local_url);
  d.Integer(server, "io-threads", cfg.server.io_threads);
  d.Integer(server, "handler-workers", cfg.server.handler_workers);
  d.Integer(server, "header-timeout-in-second", cfg.server.header_timeout_seconds);
  d.Integer(server, "idle-timeout-in-second", cfg.server.idle_timeout_seconds);
  d.Integer(server, "body-timeout-in-second", cfg.server.body_timeout_seconds);
  d.Integer(server, "write-timeout-in-second", cfg.server.write_timeout_seconds);
  d.Integer(server, "max-header-bytes", cfg.server.max_header_bytes);
  d.Integer(server, "max-header-count", cfg.server.max_header_count);
  d.Integer(server, "max-body-memory-in-megabytes", cfg.server.max_body_memory_megabytes);
  d.TextList(server, "cors-allowed-origins", cfg.server.cors_allowed_origins);
  d.Boolean(server, "cors-allow-credentials", cfg.server.cors_allow_credentials);
  d.Boolean(server, "metrics-enabled", cfg.server.metrics_enabled);

  YAML::Node pg = d.Section(root, "postgresql");
  d.Text(pg, "host", cfg.database.host);
  d.Text(pg, "port", cfg.database.port);
  d.Text(pg, "db", cfg.database.db);
  d.Text(pg, "driver", cfg.database.driver);
  d.Text(pg, "username", cfg.database.username);
  d.Text(pg, "password", cfg.database.password);
  d.Text(pg, "ssl-mode", cfg.database.ssl_mode);
  d.Boolean(pg, "debug", cfg.database.debug);
  d.Integer(pg, "max-idle-connections-in-second", cfg.database.max_idle_connections);
  d.Integer(pg, "max-open-connections-in-second", cfg.database.max_open_connections);
  d.Integer(pg, "connection-max-life-time-in-second", cfg.database.connection_max_lifetime_seconds);
  d.Boolean(pg, "prepared-statements", cfg.database.prepared_statements);
  // Nested under postgresql, not at the top level; without that section each replica field stays
  // empty.
  YAML::Node replica = d.Section(pg, "replica");
  d.Text(replica, "host", cfg.database.replica.host);
  d.Text(replica, "port", cfg.database.replica.port);
  d.Text(replica, "db", cfg.database.replica.db);
  d.Text(replica, "username", cfg.database.replica.username);
  d.Text(replica, "password", cfg.database.replica.password);
  d.Text(replica, "ssl-mode", cfg.database.replica.ssl_mode);
  d.Integer(pg, "replica-max-lag-seconds", cfg.database.replica_max_lag_seconds);
  // Checked after decoding, so the default of 5 passes when the key is left out, and 0 is
  // accepted. Going through Fail keeps an earlier error in front of this one.
  if (cfg.database.replica_max_lag_seconds < 0) {
    d.Fail("replica-max-lag-seconds", "must not be negative");
  }

  YAML::Node jwt = d.Section(root, "jwt");
  YAML::Node token = d.Section(jwt, "token");
  d.Integer(token, "expires-ttl", cfg.jwt.token.expires_ttl);
  d.Text(token, "secret", cfg.jwt.token.secret);

  YAML::Node log = d.Section(root, "log");
  d.Text(log, "log_format", cfg.log.log_format);
  d.Text(log, "log_level", cfg.log.log_level);

  YAML::Node s3 = d.Section(root, "s3");
  d.Text(s3, "access_key_id", cfg.s3.access_key_id);
  d.Text(s3, "access_key_secret", cfg.s3.access_key_secret);
  d.Text(s3, "endpoint", cfg.s3.endpoint);
  d.Text(s3, "bucket_name", cfg.s3.bucket_name);
  d.Text(s3, "photo_folder", cfg.s3.photo_folder);
  d.Text(s3, "log_level", cfg.s3.log_level);
  d.Text(s3, "host_url", cfg.s3.host_url);

  // One check covers all the sections above; the error reported is the first in the order of these
  // calls, not in the order of the file.
  if (!d.error.empty()) return Fail("failed to unmarshal config: " + d.error);
  return cfg;
}

Result<Config> ReadConfig(const std::string& base_dir, const std::string& mode, std::string* file) {
  static constexpr const char* kExtensions[] = {".yaml", ".yml"};
  std::string base = base_dir + "/infra/" + mode;
  // Tries .yaml before .yml, so when both can be opened the .yml file is ignored.
  for (const char* ext : kExtensions) {
    std::ifstream in(base + ext, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail("failed to read config file: cannot read " + base + ext);
    if (file) *file = base + ext;
    return ParseConfig(text.str());
  }
  return Fail("failed to read config file: Config File \"" + mode + "\" Not Found in \"[" +
              base_dir + "/infra]\"");
}

namespace {

struct Loaded {
  Config config;
  ConfigSource source;
};

const Loaded& LoadOnce() {
  // The lambda initializes a function-local static, which C++ runs once while other threads that
  // arrive meanwhile wait for it.
  static const Loaded loaded = [] {
    Loaded out;
    const char* env = std::getenv("ENV_MODE");
    if (env) out.source.env_mode = env;
    out.source.mode = RunMode(env);
    std::string file;
    auto read = ReadConfig(".", out.source.mode, &file);
    if (!read) {
      // Printed straight to standard error, since the log level and format are part of the
      // configuration that failed to load.
      std::fprintf(stderr, "%s\n", read.error().message.c_str());
      std::exit(1);
    }
    std::error_code ec;
    // With the working directory /srv/pos, "./infra/local.yaml" becomes
    // "/srv/pos/./infra/local.yaml" and then, normalized, "/srv/pos/infra/local.yaml". If the
    // absolute path cannot be found, the relative one is kept.
    auto absolute = std::filesystem::absolute(file, ec);
    out.source.file = ec ? file : absolute.lexically_normal().string();
    out.config = std::move(*read);
    return out;
  }();
  return loaded;
}

}  // namespace

const Config& LoadConfig() { return LoadOnce().config; }

const ConfigSource& LoadedConfigSource() { return LoadOnce().source; }

}  // namespace korvel::config
