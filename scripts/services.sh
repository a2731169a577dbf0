# shellcheck shell=bash
# Helpers that start and stop the services the back end needs on a developer machine or in
# CI: a private PostgreSQL 15 cluster and a local S3 store (s3rver). Sourced by run.sh and
# test.sh; not meant to be executed on its own.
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
  if [ "${KORVEL_PG_TEST_MODE:-0}" = "1" ]; then mode="test"; fi
  if [ ! -x "$KORVEL_PG_BIN/initdb" ]; then
    korvel_log "PostgreSQL 15 server binaries not found in $KORVEL_PG_BIN (package postgresql-15)"
    return 1
  fi

  local data_dir sock_dir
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

  if [ ! -f "$data_dir/PG_VERSION" ]; then
    korvel_log "creating PostgreSQL cluster in $data_dir"
    if ! _korvel_as_pg_user "$KORVEL_PG_BIN/initdb" -D "$data_dir" -U postgres --auth=trust \
      -E UTF8 --locale=C --no-instructions >"$data_dir.initdb.log" 2>&1; then
      cat "$data_dir.initdb.log" >&2
      return 1
    fi
    echo "include_if_exists = 'korvel.conf'" >>"$data_dir/postgresql.conf"
  fi

  # Settings that depend on this start: written every time, read through the include above.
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
  rm -rf "$data_dir" "$data_dir.initdb.log" "$sock_dir"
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

# Stops every helper process this shell started (for the calling script's trap).
stop_started_services() {
  local d
  stop_s3rver
  for d in "${KORVEL_STARTED_PG[@]}"; do
    stop_private_postgres "$d"
  done
}
