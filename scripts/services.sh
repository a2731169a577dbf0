# shellcheck shell=bash
# Helpers that start and stop the services the back end needs on a developer machine or in
# CI: a private PostgreSQL 15 cluster and a local S3 store (s3rver), and for the set-ups of
# several instances a hot standby, nginx as the load balancer and PgBouncer as the pooler.
# Sourced by run.sh, test.sh and the tests; not meant to be executed on its own.
#
# Every helper process started here is recorded, and stop_started_services stops all of
# them. A calling script installs it in its EXIT/INT/TERM trap.

if [ -n "${KORVEL_SERVICES_SH:-}" ]; then return 0; fi
KORVEL_SERVICES_SH=1

KORVEL_ROOT="${KORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
KORVEL_PG_BIN="${KORVEL_PG_BIN:-/usr/lib/postgresql/15/bin}"
# Pinned s3rver release; bump deliberately.
KORVEL_S3RVER_VERSION="3.7.1"
KORVEL_S3RVER_DIR="$KORVEL_ROOT/.tools/s3rver"

# Data directories of the clusters and pids of the s3rver processes this shell started.
KORVEL_STARTED_PG=()
KORVEL_STARTED_S3=()

korvel_log() { echo "[korvel] $*" >&2; }

_korvel_is_root() { [ "$(id -u)" -eq 0 ]; }

# Runs a command as the OS user that owns the private clusters: the postgres user when we
# are root (initdb and postgres refuse to run as root), ourselves otherwise. The working
# directory is / so that a home folder the postgres user cannot enter does not matter.
_korvel_as_pg_user() {
  if _korvel_is_root; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

_korvel_abs_path() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}

# ---------------------------------------------------------------------------------------
# Ports

# Succeeds when something accepts TCP connections on HOST:PORT (HOST defaults to 127.0.0.1).
port_in_use() {
  local port="$1" host="${2:-127.0.0.1}"
  (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null
}

# Waits up to SECONDS (default 30) until HOST:PORT accepts connections.
wait_for_port() {
  local port="$1" seconds="${2:-30}" host="${3:-127.0.0.1}" i
  for ((i = 0; i < seconds * 10; i++)); do
    if port_in_use "$port" "$host"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Prints a TCP port on 127.0.0.1 that nothing listens on. The range stays below the
# kernel's ephemeral range so that outgoing connections do not take it meanwhile.
free_port() {
  local port i
  for ((i = 0; i < 200; i++)); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 12000))
    if port_in_use "$port"; then continue; fi
    if command -v ss >/dev/null 2>&1 && [ -n "$(ss -Htan "sport = :$port" 2>/dev/null)" ]; then
      continue
    fi
    printf '%s\n' "$port"
    return 0
  done
  korvel_log "no free TCP port found"
  return 1
}

# ---------------------------------------------------------------------------------------
# PostgreSQL

# The directory a cluster really lives in. Normally DATA_DIR itself; when we are root and
# the postgres user cannot reach DATA_DIR's folder, a folder under /tmp derived from the
# absolute path (so start and stop agree on it).
_korvel_pg_real_dir() {
  local dir
  dir="$(_korvel_abs_path "$1")"
  if _korvel_is_root; then
    local parent
    parent="$(dirname "$dir")"
    mkdir -p "$parent"
    if ! runuser -u postgres -- test -x "$parent" 2>/dev/null; then
      local sum
      sum="$(printf '%s' "$dir" | cksum | cut -d' ' -f1)"
      dir="/tmp/korvel-pg-$sum/$(basename "$dir")"
    fi
  fi
  printf '%s\n' "$dir"
}

# The unix-socket folder of a cluster: beside the data folder in its run folder. A socket
# path is limited to about 100 bytes, so a deep work tree falls back to a folder in /tmp.
_korvel_pg_socket_dir() {
  local data_dir="$1" sock
  sock="$(dirname "$data_dir")/$(basename "$data_dir").sock"
  if [ "${#sock}" -gt 80 ]; then
    local sum
    sum="$(printf '%s' "$data_dir" | cksum | cut -d' ' -f1)"
    sock="/tmp/korvel-pgsock-$sum"
  fi
  printf '%s\n' "$sock"
}

# start_private_postgres DATA_DIR PORT [test]
# Creates the cluster once (superuser "postgres", trust authentication, UTF8, locale C) and
# starts it on 127.0.0.1:PORT. The third argument "test" (or KORVEL_PG_TEST_MODE=1) turns
# off durability for a throw-away test cluster and allows 300 connections.
start_private_postgres() {
  local want_dir="$1" port="$2" mode="${3:-}"
  if [ -z "$want_dir" ] || [ -z "$port" ]; then
    korvel_log "usage: start_private_postgres DATA_DIR PORT [test]"
    return 2
  fi
  local data_dir
  data_dir="$(_korvel_pg_prepare_dir "$want_dir")" || return 1
  if [ ! -f "$data_dir/PG_VERSION" ]; then
    korvel_log "creating PostgreSQL cluster in $data_dir"
    if ! _korvel_as_pg_user "$KORVEL_PG_BIN/initdb" -D "$data_dir" -U postgres --auth=trust \
      -E UTF8 --locale=C --no-instructions >"$data_dir.initdb.log" 2>&1; then
      cat "$data_dir.initdb.log" >&2
      return 1
    fi
    echo "include_if_exists = 'korvel.conf'" >>"$data_dir/postgresql.conf"
  fi
  _korvel_pg_configure_and_start "$want_dir" "$data_dir" "$port" "$mode"
}

# start_private_standby PRIMARY_PORT DATA_DIR PORT [test]
# A hot standby streaming from the private cluster on 127.0.0.1:PRIMARY_PORT: copied once with
# pg_basebackup -R (which writes standby.signal and the primary's address), then started on
# 127.0.0.1:PORT like a private cluster. Stop and remove it with the private cluster's helpers.
start_private_standby() {
  local primary_port="$1" want_dir="$2" port="$3" mode="${4:-}"
  if [ -z "$primary_port" ] || [ -z "$want_dir" ] || [ -z "$port" ]; then
    korvel_log "usage: start_private_standby PRIMARY_PORT DATA_DIR PORT [test]"
    return 2
  fi
  local data_dir
  data_dir="$(_korvel_pg_prepare_dir "$want_dir")" || return 1
  if [ ! -f "$data_dir/PG_VERSION" ]; then
    korvel_log "copying the cluster on port $primary_port into $data_dir"
    if ! _korvel_as_pg_user "$KORVEL_PG_BIN/pg_basebackup" -h 127.0.0.1 -p "$primary_port" \
      -U postgres -D "$data_dir" -R -X stream -c fast >"$data_dir.basebackup.log" 2>&1; then
      cat "$data_dir.basebackup.log" >&2
      return 1
    fi
  fi
  _korvel_pg_configure_and_start "$want_dir" "$data_dir" "$port" "$mode"
}

# Creates the data folder of a cluster, owned by the postgres user; prints its real path.
_korvel_pg_prepare_dir() {
  local want_dir="$1" data_dir sock_dir
  if [ ! -x "$KORVEL_PG_BIN/initdb" ]; then
    korvel_log "PostgreSQL 15 server binaries not found in $KORVEL_PG_BIN (package postgresql-15)"
    return 1
  fi
  data_dir="$(_korvel_pg_real_dir "$want_dir")"
  if [ "$data_dir" != "$(_korvel_abs_path "$want_dir")" ]; then
    korvel_log "the postgres user cannot reach $(dirname "$(_korvel_abs_path "$want_dir")"); the cluster lives in $data_dir"
  fi
  sock_dir="$(_korvel_pg_socket_dir "$data_dir")"
  mkdir -p "$data_dir" "$sock_dir"
  chmod 700 "$data_dir"
  if _korvel_is_root; then
    chown postgres:postgres "$data_dir" "$sock_dir"
    # The fallback folder in /tmp must be enterable by postgres as well.
    case "$data_dir" in /tmp/korvel-pg-*) chmod 755 "$(dirname "$data_dir")" ;; esac
  fi
  printf '%s\n' "$data_dir"
}

# Writes the settings of this start and starts the cluster in DATA_DIR.
_korvel_pg_configure_and_start() {
  local want_dir="$1" data_dir="$2" port="$3" mode="$4" sock_dir
  if [ "${KORVEL_PG_TEST_MODE:-0}" = "1" ]; then mode="test"; fi
  sock_dir="$(_korvel_pg_socket_dir "$data_dir")"
  # Settings that depend on this start: written every time, read through the include that
  # postgresql.conf ends with (a standby has it from its primary's copy).
  {
    echo "listen_addresses = '127.0.0.1'"
    echo "port = $port"
    echo "unix_socket_directories = '${sock_dir//\'/\'\'}'"
    echo "timezone = 'UTC'"
    if [ "$mode" = "test" ]; then
      echo "fsync = off"
      echo "synchronous_commit = off"
      echo "full_page_writes = off"
      echo "max_connections = 300"
      echo "shared_buffers = 128MB"
    fi
  } >"$data_dir/korvel.conf"
  if _korvel_is_root; then chown postgres:postgres "$data_dir/korvel.conf"; fi

  if ! _korvel_as_pg_user "$KORVEL_PG_BIN/pg_ctl" -D "$data_dir" -l "$data_dir/server.log" \
    -w -t 60 -s start; then
    korvel_log "PostgreSQL did not start; last lines of $data_dir/server.log:"
    tail -n 30 "$data_dir/server.log" >&2 || true
    return 1
  fi
  KORVEL_STARTED_PG+=("$want_dir")
  korvel_log "PostgreSQL listening on 127.0.0.1:$port (data $data_dir)"
}

# stop_private_postgres DATA_DIR
stop_private_postgres() {
  local want_dir="$1" data_dir
  data_dir="$(_korvel_pg_real_dir "$want_dir")"
  if [ -f "$data_dir/postmaster.pid" ]; then
    _korvel_as_pg_user "$KORVEL_PG_BIN/pg_ctl" -D "$data_dir" -m fast -w -t 60 -s stop \
      >/dev/null 2>&1 || korvel_log "could not stop PostgreSQL in $data_dir"
  fi
  local kept=() d
  for d in "${KORVEL_STARTED_PG[@]}"; do
    if [ "$d" != "$want_dir" ]; then kept+=("$d"); fi
  done
  KORVEL_STARTED_PG=("${kept[@]}")
}

# remove_private_postgres DATA_DIR: stops the cluster and deletes its folders.
remove_private_postgres() {
  local want_dir="$1" data_dir sock_dir
  stop_private_postgres "$want_dir"
  data_dir="$(_korvel_pg_real_dir "$want_dir")"
  sock_dir="$(_korvel_pg_socket_dir "$data_dir")"
  rm -rf "$data_dir" "$data_dir.initdb.log" "$data_dir.basebackup.log" "$sock_dir"
  case "$data_dir" in /tmp/korvel-pg-*) rmdir "$(dirname "$data_dir")" 2>/dev/null || true ;; esac
}

# apply_schema HOST PORT USER DB [SCHEMA_FILE]
# Creates DB when it does not exist and applies the schema (db/schema.sql by default) to it.
# The password, when one is needed, comes from PGPASSWORD.
apply_schema() {
  local host="$1" port="$2" user="$3" db="$4" schema="${5:-$KORVEL_ROOT/db/schema.sql}"
  if [ ! -f "$schema" ]; then
    korvel_log "schema file $schema not found"
    return 1
  fi
  # Notices such as "relation ... already exists, skipping" are expected on a second run.
  local -x PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
  local psql=(psql -X -q -h "$host" -p "$port" -U "$user" -v ON_ERROR_STOP=1)
  local exists
  exists="$("${psql[@]}" -d postgres -tA -v db="$db" <<<"SELECT 1 FROM pg_database WHERE datname = :'db';")" ||
    return 1
  if [ "$exists" != "1" ]; then
    korvel_log "creating database $db"
    "${psql[@]}" -d postgres -v db="$db" <<<'CREATE DATABASE :"db";' || return 1
  fi
  "${psql[@]}" -d "$db" -f "$schema" >/dev/null || {
    korvel_log "applying $schema to $db failed"
    return 1
  }
  korvel_log "schema applied to database $db"
}

# ---------------------------------------------------------------------------------------
# S3 store

_korvel_s3rver_installed_version() {
  local pkg="$KORVEL_S3RVER_DIR/node_modules/s3rver/package.json"
  [ -f "$pkg" ] || return 1
  node -e 'process.stdout.write(require(process.argv[1]).version)' "$pkg" 2>/dev/null
}

# Installs the pinned s3rver into .tools/s3rver (never globally); no-op when present.
ensure_s3rver() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    korvel_log "node and npm are needed for the local S3 store (run scripts/install-deps.sh)"
    return 1
  fi
  if [ "$(_korvel_s3rver_installed_version)" = "$KORVEL_S3RVER_VERSION" ]; then return 0; fi
  korvel_log "installing s3rver@$KORVEL_S3RVER_VERSION into $KORVEL_S3RVER_DIR"
  mkdir -p "$KORVEL_S3RVER_DIR"
  if [ ! -f "$KORVEL_S3RVER_DIR/package.json" ]; then
    echo '{"name": "korvel-tools-s3rver", "private": true}' >"$KORVEL_S3RVER_DIR/package.json"
  fi
  npm install --prefix "$KORVEL_S3RVER_DIR" --no-audit --no-fund --loglevel=error \
    --save-exact "s3rver@$KORVEL_S3RVER_VERSION" >&2 || return 1
  [ "$(_korvel_s3rver_installed_version)" = "$KORVEL_S3RVER_VERSION" ]
}

# start_s3rver DIR PORT BUCKET
# Serves DIR on 127.0.0.1:PORT with BUCKET created. Requests must be signed (V4) with the
# access key "S3RVER" and the secret "S3RVER".
start_s3rver() {
  local dir="$1" port="$2" bucket="$3"
  if [ -z "$dir" ] || [ -z "$port" ] || [ -z "$bucket" ]; then
    korvel_log "usage: start_s3rver DIR PORT BUCKET"
    return 2
  fi
  ensure_s3rver || return 1
  dir="$(_korvel_abs_path "$dir")"
  mkdir -p "$dir"
  node "$KORVEL_S3RVER_DIR/node_modules/s3rver/bin/s3rver.js" \
    --directory "$dir" --address 127.0.0.1 --port "$port" --configure-bucket "$bucket" \
    </dev/null >"$dir.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$dir.pid"
  KORVEL_STARTED_S3+=("$pid")
  local i
  for ((i = 0; i < 300; i++)); do
    if port_in_use "$port"; then
      korvel_log "S3 store listening on 127.0.0.1:$port (bucket $bucket, data $dir)"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  korvel_log "s3rver did not start; its output ($dir.log):"
  cat "$dir.log" >&2 || true
  stop_s3rver "$pid"
  return 1
}

# stop_s3rver [PID]: stops the given s3rver, or every one this shell started.
stop_s3rver() {
  local targets=("$@") kept=() pid t stop i
  if [ ${#targets[@]} -eq 0 ]; then targets=("${KORVEL_STARTED_S3[@]}"); fi
  for pid in "${targets[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  for pid in "${KORVEL_STARTED_S3[@]}"; do
    stop=0
    for t in "${targets[@]}"; do
      if [ "$t" = "$pid" ]; then stop=1; fi
    done
    if [ "$stop" -eq 0 ]; then kept+=("$pid"); fi
  done
  KORVEL_STARTED_S3=("${kept[@]}")
}

# ---------------------------------------------------------------------------------------
# Configuration

# yaml_get FILE SECTION KEY: prints the value of SECTION.KEY of a configuration file in
# infra/ (a top-level section and one of its direct keys; quotes and trailing comments
# removed). Prints nothing when the key is absent.
yaml_get() {
  awk -v sec="$2" -v key="$3" '
    /^[^[:space:]#][^:]*:/ { cur = $0; sub(/[[:space:]]*:.*/, "", cur); next }
    cur == sec && $0 ~ ("^[[:space:]]+" key "[[:space:]]*:") {
      v = $0
      sub(/^[^:]*:[[:space:]]*/, "", v)
      if (v ~ /^"/) { sub(/^"/, "", v); sub(/".*$/, "", v) }
      else if (v ~ /^\047/) { sub(/^\047/, "", v); sub(/\047.*$/, "", v) }
      else { sub(/[[:space:]]+#.*$/, "", v); sub(/[[:space:]]+$/, "", v) }
      print v
      exit
    }' "$1"
}

# is_local_host HOST: succeeds for the loopback names this machine serves itself.
is_local_host() {
  case "$1" in
    127.0.0.1 | localhost | 127.*) return 0 ;;
    *) return 1 ;;
  esac
}

# ---------------------------------------------------------------------------------------
# Load balancer and connection pooler, for running several instances of the service

# Folders of the nginx and PgBouncer daemons this shell started.
KORVEL_STARTED_NGINX=()
KORVEL_STARTED_PGBOUNCER=()

# Stops the daemon whose pid file is FILE with signal SIG and waits up to 10 s for it to end.
_korvel_stop_pidfile() {
  local file="$1" sig="${2:-TERM}" pid i
  [ -f "$file" ] || return 0
  pid="$(cat "$file" 2>/dev/null)"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "-$sig" "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

# start_nginx_balancer DIR PORT UPSTREAM_PORT...
# nginx on 127.0.0.1:PORT spreading requests round robin over the instances on the
# UPSTREAM_PORTs of 127.0.0.1, on kept-alive upstream connections. A request goes on to the
# next instance only when it could not be sent to the one it was given to (connection refused
# or lost before the request was written, or no connection within 2 s): a POST that reached an
# instance is never sent to a second one. An instance that refused is left alone for 2 s.
# Configuration, logs (the access log names the instance of each request) and temporary files
# stay in DIR.
start_nginx_balancer() {
  local dir="$1" port="$2"
  shift 2 || true
  if [ -z "$dir" ] || [ -z "$port" ] || [ $# -eq 0 ]; then
    korvel_log "usage: start_nginx_balancer DIR PORT UPSTREAM_PORT..."
    return 2
  fi
  if ! command -v nginx >/dev/null 2>&1; then
    korvel_log "nginx not found (package nginx-light, run scripts/install-deps.sh)"
    return 1
  fi
  dir="$(_korvel_abs_path "$dir")"
  mkdir -p "$dir"
  local upstreams="" p
  for p in "$@"; do
    upstreams+="    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"$'\n'
  done
  cat >"$dir/nginx.conf" <<EOF
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 4096; }
http {
  log_format upstream '\$status \$request_method \$uri \$upstream_addr \$upstream_status';
  access_log $dir/access.log upstream;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  client_max_body_size 16m;
  upstream korvel {
$upstreams    keepalive 64;
    # Below the service's idle timeout (60 s), so that nginx ends an idle connection before
    # the instance does.
    keepalive_timeout 30s;
  }
  server {
    listen 127.0.0.1:$port backlog=1024;
    location / {
      proxy_pass http://korvel;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      # Never non_idempotent: a POST that was sent is not repeated elsewhere.
      proxy_next_upstream error timeout;
      proxy_next_upstream_tries 3;
      proxy_connect_timeout 2s;
      proxy_read_timeout 60s;
    }
  }
}
EOF
  _korvel_stop_pidfile "$dir/nginx.pid" QUIT
  if ! nginx -p "$dir" -c "$dir/nginx.conf" </dev/null >"$dir/stderr.log" 2>&1; then
    korvel_log "nginx did not start:"
    cat "$dir/stderr.log" "$dir/error.log" >&2 2>/dev/null || true
    return 1
  fi
  if ! wait_for_port "$port" 10; then
    korvel_log "nginx does not listen on 127.0.0.1:$port"
    cat "$dir/error.log" >&2 2>/dev/null || true
    return 1
  fi
  KORVEL_STARTED_NGINX+=("$dir")
  korvel_log "nginx listening on 127.0.0.1:$port in front of ports $*"
}

# stop_nginx_balancer DIR
stop_nginx_balancer() {
  local dir d kept=()
  dir="$(_korvel_abs_path "$1")"
  _korvel_stop_pidfile "$dir/nginx.pid" TERM
  for d in "${KORVEL_STARTED_NGINX[@]}"; do
    if [ "$d" != "$dir" ]; then kept+=("$d"); fi
  done
  KORVEL_STARTED_NGINX=("${kept[@]}")
}

# start_pgbouncer DIR PORT PG_PORT [SERVER_TIMEZONE]
# PgBouncer on 127.0.0.1:PORT in transaction mode in front of the private cluster on
# 127.0.0.1:PG_PORT, for any of its databases, user "postgres" without a password check. Each
# client transaction runs on whichever server connection is free, so nothing a session keeps
# (a prepared statement, a setting PgBouncer does not track) carries over. SERVER_TIMEZONE,
# when given, is the time zone its server connections start in. Runs as the postgres user
# (PgBouncer refuses to run as root); configuration and log stay in DIR.
start_pgbouncer() {
  local dir="$1" port="$2" pg_port="$3" zone="${4:-}"
  if [ -z "$dir" ] || [ -z "$port" ] || [ -z "$pg_port" ]; then
    korvel_log "usage: start_pgbouncer DIR PORT PG_PORT [SERVER_TIMEZONE]"
    return 2
  fi
  local bin
  bin="$(command -v pgbouncer || echo /usr/sbin/pgbouncer)"
  if [ ! -x "$bin" ]; then
    korvel_log "pgbouncer not found (package pgbouncer, run scripts/install-deps.sh)"
    return 1
  fi
  dir="$(_korvel_abs_path "$dir")"
  mkdir -p "$dir"
  local db_options="host=127.0.0.1 port=$pg_port"
  if [ -n "$zone" ]; then db_options+=" timezone=$zone"; fi
  echo '"postgres" "postgres"' >"$dir/userlist.txt"
  cat >"$dir/pgbouncer.ini" <<EOF
[databases]
* = $db_options

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = trust
auth_file = $dir/userlist.txt
admin_users = postgres
pool_mode = transaction
default_pool_size = 20
max_client_conn = 2000
server_reset_query =
; A client waits at most this long for a server connection (the database being away), then
; PgBouncer ends its connection and the service answers "temporarily unavailable"; after a
; failed server login PgBouncer tries again this soon, not after 15 s.
query_wait_timeout = 2
server_login_retry = 1
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
EOF
  if _korvel_is_root; then chown -R postgres:postgres "$dir"; fi
  _korvel_stop_pidfile "$dir/pgbouncer.pid" TERM
  if ! _korvel_as_pg_user "$bin" -d -q "$dir/pgbouncer.ini" >"$dir/stderr.log" 2>&1; then
    korvel_log "PgBouncer did not start:"
    cat "$dir/stderr.log" "$dir/pgbouncer.log" >&2 2>/dev/null || true
    return 1
  fi
  if ! wait_for_port "$port" 10; then
    korvel_log "PgBouncer does not listen on 127.0.0.1:$port"
    cat "$dir/pgbouncer.log" >&2 2>/dev/null || true
    return 1
  fi
  KORVEL_STARTED_PGBOUNCER+=("$dir")
  korvel_log "PgBouncer listening on 127.0.0.1:$port in front of port $pg_port (transaction pooling)"
}

# stop_pgbouncer DIR
stop_pgbouncer() {
  local dir d kept=()
  dir="$(_korvel_abs_path "$1")"
  _korvel_stop_pidfile "$dir/pgbouncer.pid" TERM
  for d in "${KORVEL_STARTED_PGBOUNCER[@]}"; do
    if [ "$d" != "$dir" ]; then kept+=("$d"); fi
  done
  KORVEL_STARTED_PGBOUNCER=("${kept[@]}")
}

# ---------------------------------------------------------------------------------------

# Stops every helper process this shell started (for the calling script's trap).
stop_started_services() {
  local d
  stop_s3rver
  for d in "${KORVEL_STARTED_NGINX[@]}"; do
    stop_nginx_balancer "$d"
  done
  for d in "${KORVEL_STARTED_PGBOUNCER[@]}"; do
    stop_pgbouncer "$d"
  done
  for d in "${KORVEL_STARTED_PG[@]}"; do
    stop_private_postgres "$d"
  done
}
