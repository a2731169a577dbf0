#!/usr/bin/env bash
# Builds the server and runs it in the foreground with ENV_MODE=local (or the ENV_MODE
# already set), reading infra/<mode>.yaml.
#
# When the configured PostgreSQL is on this machine and nothing listens on its port, a
# private cluster is started in .run/pgdata-local (kept between runs) and db/schema.sql is
# applied to it. When the configured S3 endpoint is a plain-HTTP address on this machine and
# nothing listens there, s3rver is started with the configured bucket in .run/s3-local.
# Ctrl-C (or SIGTERM) stops the server gracefully, then every helper started here.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

MODE="${ENV_MODE:-local}"
case "$MODE" in
  local | development | production) ;;
  *) MODE=development ;;
esac
CONFIG="infra/$MODE.yaml"
if [ ! -f "$CONFIG" ]; then
  korvel_log "configuration file $CONFIG not found"
  exit 1
fi

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"

server_pid=""

cleanup() {
  local rc=$?
  trap - EXIT
  trap '' INT TERM
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  stop_started_services
  exit "$rc"
}

# The server runs in a session of its own, so a Ctrl-C in the terminal reaches only this
# script, which passes it on once. SIGTERM is sent for both signals: a background job of a
# script starts with SIGINT ignored, and the server treats both signals alike.
on_signal() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    korvel_log "stopping the server"
    kill -TERM "$server_pid" 2>/dev/null || true
  else
    exit 130
  fi
}

trap cleanup EXIT
trap on_signal INT TERM

# --- PostgreSQL -----------------------------------------------------------------------
pg_host="$(yaml_get "$CONFIG" postgresql host)"
pg_port="$(yaml_get "$CONFIG" postgresql port)"
pg_user="$(yaml_get "$CONFIG" postgresql username)"
pg_password="$(yaml_get "$CONFIG" postgresql password)"
pg_db="$(yaml_get "$CONFIG" postgresql db)"
pg_port="${pg_port:-5432}"

if is_local_host "$pg_host" && ! port_in_use "$pg_port"; then
  start_private_postgres .run/pgdata-local "$pg_port"
  if [ -n "$pg_user" ] && [ "$pg_user" != "postgres" ]; then
    # The configured user owns nothing yet in a fresh cluster: create it once.
    psql -X -q -h 127.0.0.1 -p "$pg_port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
      -v u="$pg_user" -v p="$pg_password" <<'SQL'
SELECT format('CREATE ROLE %I LOGIN CREATEDB PASSWORD %L', :'u', :'p')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'u') \gexec
SQL
  fi
  PGPASSWORD="$pg_password" apply_schema 127.0.0.1 "$pg_port" "${pg_user:-postgres}" "$pg_db"
else
  korvel_log "using the PostgreSQL server at $pg_host:$pg_port from $CONFIG"
fi

# --- S3 store -------------------------------------------------------------------------
s3_endpoint="$(yaml_get "$CONFIG" s3 endpoint)"
s3_bucket="$(yaml_get "$CONFIG" s3 bucket_name)"
s3_scheme="${s3_endpoint%%://*}"
s3_hostport="${s3_endpoint#*://}"
s3_hostport="${s3_hostport%%/*}"
s3_host="${s3_hostport%:*}"
s3_port="${s3_hostport##*:}"
if [ "$s3_host" = "$s3_hostport" ]; then s3_port=80; fi

if [ "$s3_scheme" = "http" ] && is_local_host "$s3_host" && ! port_in_use "$s3_port"; then
  if [ "$(yaml_get "$CONFIG" s3 access_key_id)" != "S3RVER" ] ||
    [ "$(yaml_get "$CONFIG" s3 access_key_secret)" != "S3RVER" ]; then
    korvel_log "warning: the local S3 store accepts only the keys S3RVER/S3RVER; uploads will be refused with the keys in $CONFIG"
  fi
  start_s3rver .run/s3-local "$s3_port" "${s3_bucket:-korvel-uploads}"
else
  korvel_log "using the S3 store at $s3_endpoint from $CONFIG"
fi

# --- The server -----------------------------------------------------------------------
korvel_log "starting build/korvel-pos with ENV_MODE=$MODE on port $(yaml_get "$CONFIG" server port); Ctrl-C stops it"
ENV_MODE="$MODE" setsid build/korvel-pos </dev/null &
server_pid=$!

status=0
wait "$server_pid" || status=$?
# A trapped signal interrupts wait; keep waiting until the server has really ended.
while kill -0 "$server_pid" 2>/dev/null; do
  status=0
  wait "$server_pid" || status=$?
done
server_pid=""
exit "$status"
