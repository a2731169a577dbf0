#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/error.h"

namespace korvel::config {

struct Server {
  std::string port;
  std::string common_url;
  std::string local_url;
  // Transport limits; 0 (the key left out) keeps the built-in default.
  int io_threads = 0;
  int handler_workers = 0;  // default: twice the database pool
  int header_timeout_seconds = 0;
  int idle_timeout_seconds = 0;
  int body_timeout_seconds = 0;
  int write_timeout_seconds = 0;
  int max_header_bytes = 0;
  int max_header_count = 0;
  // Memory of the request bodies in flight, all connections together; default 256.
  int max_body_memory_megabytes = 0;
  // Browser origins allowed to call the API ("*" for any); empty sends no CORS headers.
  std::vector<std::string> cors_allowed_origins;
  // Sends Access-Control-Allow-Credentials: true to listed origins (never to "*").
  bool cors_allow_credentials = false;
  // Serves GET /metrics when true.
  bool metrics_enabled = true;
};

// A streaming replica the reports read from. A field left empty takes the primary's value,
// except the host: an empty host means no replica.
struct Replica {
  std::string host;
  std::string port;
  std::string db;
  std::string username;
  std::string password;
  std::string ssl_mode;
};

struct Database {
  std::string host;
  std::string port;
  std::string db;
  std::string driver;
  std::string username;
  std::string password;
  std::string ssl_mode;
  bool debug = false;
  int max_idle_connections = 0;
  int max_open_connections = 0;
  int64_t connection_max_lifetime_seconds = 0;
  // False sends every statement unnamed and keeps none prepared on the server, for a pooler
  // in transaction mode (PgBouncer) that hands each transaction to any server connection.
  bool prepared_statements = true;
  Replica replica;
  // The replica serves while its replay is at most this far behind the primary.
  int replica_max_lag_seconds = 5;

  // The primary's settings with the replica's host and the fields it sets; for a replica
  // without a host, the primary's settings unchanged.
  Database ReplicaDatabase() const;

  // The key=value connection string of PostgreSQL; the session always runs in UTC.
  std::string DSN() const;
  // The same settings as a libpq connection string: values quoted, and the session time zone
  // passed as a server option because libpq has no TimeZone keyword. Without prepared
  // statements the option is left out (PgBouncer refuses a start-up packet that carries
  // one) and the pool sets the time zone on each new connection instead.
  std::string LibpqConnectionString() const;
  std::chrono::seconds ConnectionMaxLifetime() const {
    return std::chrono::seconds(connection_max_lifetime_seconds);
  }
};

struct Token {
  int expires_ttl = 0;
  std::string secret;
};

struct Jwt {
  Token token;
};

struct Log {
  std::string log_format;
  std::string log_level;
};

struct S3Config {
  std::string access_key_id;
  std::string access_key_secret;
  std::string endpoint;
  std::string bucket_name;
  std::string photo_folder;
  std::string log_level;
  std::string host_url;
};

struct Config {
  Server server;
  Database database;
  Jwt jwt;
  Log log;
  S3Config s3;
};

// "local", "development" or "production" from ENV_MODE; anything else is "development".
std::string RunMode(const char* env_value);

// Where the process configuration came from.
struct ConfigSource {
  std::optional<std::string> env_mode;  // ENV_MODE as set; std::nullopt when unset
  std::string mode;                     // the run mode it resolved to
  std::string file;                     // the file read, as an absolute path
};

// Reads infra/<mode>.yaml (or .yml) under `base_dir`. Errors carry the texts
// "failed to read config file: ..." and "failed to unmarshal config: ...". `file`, when
// given, receives the path of the file that was read.
Result<Config> ReadConfig(const std::string& base_dir, const std::string& mode,
                          std::string* file = nullptr);
// Decodes a YAML document; keys match regardless of letter case.
Result<Config> ParseConfig(std::string_view yaml_text);

// The process-wide configuration: the first call reads the file of the ENV_MODE run mode
// from the working directory, exactly once even under concurrent first calls; failures end
// the process with the error text and a failure status.
const Config& LoadConfig();
// Where LoadConfig's record came from; LoadConfig reads it first when it has not yet run.
const ConfigSource& LoadedConfigSource();

}  // namespace korvel::config
