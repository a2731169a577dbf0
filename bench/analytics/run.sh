#!/usr/bin/env bash
# The report benchmark: builds bench/analytics/analytics_bench (release), starts a scratch
# PostgreSQL cluster on a free port, loads a year of trading (1,000,000 orders of one
# organization, see load.sql), then prints each report's time over one month and over the year
# and the plan of every statement (EXPLAIN ANALYZE through auto_explain). The cluster and its
# data are removed at exit.
#
#   bench/analytics/run.sh [RUNS]     # RUNS timed runs per report and range, default 7
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

runs="${1:-7}"
bash scripts/install-deps.sh
cmake --preset release -DKORVEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target analytics_bench -j"$(nproc)" >/dev/null

pg_dir=""
cleanup() {
  local rc=$?
  trap - EXIT
  stop_started_services
  if [ -n "$pg_dir" ]; then remove_private_postgres "$pg_dir"; fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p .run
port="$(free_port)"
pg_dir=".run/pgdata-bench-$port"
remove_private_postgres "$pg_dir"
start_private_postgres "$pg_dir" "$port" test
psql_cmd=(psql -X -q -h 127.0.0.1 -p "$port" -U postgres -v ON_ERROR_STOP=1)
# Settings of a server sized for this data: the whole year fits in shared buffers, report
# aggregates fit in memory, storage is solid-state, and JIT compilation (which costs more than
# it saves on statements of this size) is off.
"${psql_cmd[@]}" -d postgres -c "ALTER SYSTEM SET shared_buffers = '2GB'" \
  -c "ALTER SYSTEM SET work_mem = '64MB'" -c "ALTER SYSTEM SET random_page_cost = 1.1" \
  -c "ALTER SYSTEM SET effective_cache_size = '8GB'" -c "ALTER SYSTEM SET jit = off"
stop_private_postgres "$pg_dir"
start_private_postgres "$pg_dir" "$port" test
apply_schema 127.0.0.1 "$port" postgres korvel_bench

start=$(date +%s.%N)
"${psql_cmd[@]}" -d korvel_bench -f bench/analytics/load.sql
loaded=$(date +%s.%N)
apply_schema 127.0.0.1 "$port" postgres korvel_bench
"${psql_cmd[@]}" -d korvel_bench -c "VACUUM ANALYZE"
indexed=$(date +%s.%N)
printf '\nloaded in %.1f s, indexes built and analysed in %.1f s\n' \
  "$(echo "$loaded - $start" | bc)" "$(echo "$indexed - $loaded" | bc)"
"${psql_cmd[@]}" -d korvel_bench -tA -F ' ' -c "
  SELECT 'orders', count(*) FROM orders UNION ALL
  SELECT 'order_items', count(*) FROM order_items UNION ALL
  SELECT 'payments', count(*) FROM payments UNION ALL
  SELECT 'lines and payments without their order''s copies',
    (SELECT count(*) FROM order_items WHERE organization_id IS NULL OR order_created_at IS NULL)
    + (SELECT count(*) FROM payments WHERE organization_id IS NULL)"

dsn="host=127.0.0.1 port=$port user=postgres dbname=korvel_bench"
org="00000000-0000-4000-8000-000000000001"
echo
echo "== report times (organization with 1,000,000 orders in 2025; month = June) =="
# The service logs every statement slower than its threshold; the figures below say enough.
build/analytics_bench "$dsn" "$org" 2025 "$runs" | grep -v "slow SQL statement"

echo
echo "== plans (EXPLAIN ANALYZE of each statement, first run) =="
data_dir="$(_korvel_pg_real_dir "$pg_dir")"
offset=$(stat -c %s "$data_dir/server.log")
explain="-c session_preload_libraries=auto_explain -c auto_explain.log_min_duration=0"
explain+=" -c auto_explain.log_analyze=on -c auto_explain.log_buffers=on"
build/analytics_bench "$dsn options='$explain'" "$org" 2025 0 | grep -v "slow SQL statement" || true
sleep 1
tail -c +"$((offset + 1))" "$data_dir/server.log" | sed -e 's/^[0-9-]* [0-9:.]* [A-Z]* \[[0-9]*\] //'
