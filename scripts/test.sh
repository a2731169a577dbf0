#!/usr/bin/env bash
# Builds the test preset (AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole
# test suite with ctest against a fresh private PostgreSQL cluster and a local S3 store, both
# started here on free ports and removed at exit. Extra arguments go to ctest, e.g.
#   scripts/test.sh -R Router
# Exits with ctest's status.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j"$(nproc)"

pg_dir=""
s3_dir=""

# Stops the helpers and removes their data; quiet, so that ctest's summary stays last.
teardown() {
  stop_started_services
  if [ -n "$pg_dir" ]; then remove_private_postgres "$pg_dir"; fi
  if [ -n "$s3_dir" ]; then rm -rf "$s3_dir" "$s3_dir.log" "$s3_dir.pid"; fi
  if [ -n "${reply_dir:-}" ]; then rm -rf "$reply_dir"; fi
  pg_dir=""
  s3_dir=""
}

cleanup() {
  local rc=$?
  trap - EXIT
  trap '' INT TERM
  teardown
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

ensure_s3rver
mkdir -p .run

# The API document's checks (tests/contract) run node tools pinned in
# tests/contract/tools/package.json, installed once into .tools/api-test (offline afterwards).
# Without node they are skipped by the tests themselves, with a message.
api_tools=".tools/api-test"
ensure_api_tools() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    korvel_log "node is not installed: the API document checks will be skipped"
    return 0
  fi
  if cmp -s tests/contract/tools/package.json "$api_tools/package.json" &&
    [ -d "$api_tools/node_modules/ajv" ]; then
    return 0
  fi
  korvel_log "installing the API test tools into $api_tools"
  mkdir -p "$api_tools"
  cp tests/contract/tools/package.json "$api_tools/package.json"
  if ! npm install --prefix "$api_tools" --no-audit --no-fund --loglevel=error >&2; then
    korvel_log "npm install failed: the API document checks will be skipped"
    rm -f "$api_tools/package.json"
  fi
}
ensure_api_tools
export KORVEL_API_TOOLS_DIR="$PWD/$api_tools"

pg_port="$(free_port)"
pg_dir=".run/pgdata-test-$pg_port"
remove_private_postgres "$pg_dir" # a leftover of an interrupted run on the same port
start_private_postgres "$pg_dir" "$pg_port" test
# The template must have no open connection afterwards: psql has ended when this returns.
apply_schema 127.0.0.1 "$pg_port" postgres korvel_template

s3_port="$(free_port)"
s3_dir=".run/s3-test-$s3_port"
rm -rf "$s3_dir"
start_s3rver "$s3_dir" "$s3_port" korvel-test

export KORVEL_TEST_PGHOST=127.0.0.1
export KORVEL_TEST_PGPORT="$pg_port"
export KORVEL_TEST_PGUSER=postgres
export KORVEL_TEST_PGPASSWORD=postgres
export KORVEL_TEST_PGDATABASE=korvel_template
export KORVEL_TEST_S3_ENDPOINT="http://127.0.0.1:$s3_port"
export KORVEL_TEST_S3_BUCKET=korvel-test
export KORVEL_TEST_S3_ACCESS_KEY=S3RVER
export KORVEL_TEST_S3_SECRET=S3RVER
# Every reply the end-to-end and reliability tests receive is recorded here and checked
# against the API document by the last test (ApiContract.EveryRecordedReplyMatchesTheDocument).
reply_dir=".run/replies-$pg_port"
export KORVEL_REPLY_LOG_DIR="$PWD/$reply_dir"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

log=".run/ctest-$pg_port.log"
set +e
ctest --preset test -j "$(nproc)" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

teardown
mv -f "$log" .run/ctest-last.log
echo
echo "==== ctest summary (full output in .run/ctest-last.log) ===="
# The list of failed tests, then ctest's closing "N% tests passed, ..." line.
sed -n '/^The following tests FAILED:/,$p' .run/ctest-last.log | grep -v 'tests passed, ' || true
grep -E '^[0-9]+% tests passed, ' .run/ctest-last.log || echo "ctest ran no test (status $status)"
exit "$status"
