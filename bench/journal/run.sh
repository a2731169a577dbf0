#!/usr/bin/env bash
# The price of the sales journal on the till's write path: the order-and-pay flow (POST
# /api/v1/orders with one line, then POST /api/v1/payments for its total) under wrk, against a
# server built without the journal and one built with it, run by turns on the same database.
#   bench/journal/run.sh BASE_SERVER JOURNAL_SERVER
#     BASE_SERVER     a korvel-pos built from the commit before the journal, e.g.
#                       git worktree add --detach /tmp/base <commit>
#                       (cd /tmp/base && cmake --preset release && cmake --build --preset release)
#     JOURNAL_SERVER  a korvel-pos with the journal (default: build/korvel-pos, built here)
# Settings (environment): BENCH_DURATION seconds per run (default 10), BENCH_LEVELS connection
# counts (default "64"), BENCH_OUTLETS outlet counts the orders spread over (default "1 16": one
# outlet puts every payment on one chain head), BENCH_ROUNDS pairs of runs (default 2),
# BENCH_WRK_THREADS (default 4). Each order takes one of 200 products at random, so that the
# base is not held up by one stock record. A first round, not counted, warms the cluster. Prints one row per run and the ratio of the flows per
# second with the journal to those without, per setting, from the pairs' sums.
set -euo pipefail

cd "$(dirname "$0")/../.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

base_bin="${1:?usage: bench/journal/run.sh BASE_SERVER [JOURNAL_SERVER]}"
journal_bin="${2:-}"
duration="${BENCH_DURATION:-10}"
read -r -a levels <<<"${BENCH_LEVELS:-64}"
read -r -a outlet_counts <<<"${BENCH_OUTLETS:-1 16}"
rounds="${BENCH_ROUNDS:-2}"
wrk_threads="${BENCH_WRK_THREADS:-4}"
pool=50

bash scripts/install-deps.sh
for tool in wrk python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    korvel_log "$tool is missing; scripts/install-deps.sh installs it"
    exit 1
  fi
done
if [ -z "$journal_bin" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc)" >/dev/null
  journal_bin="$KORVEL_ROOT/build/korvel-pos"
fi
export PATH="$PATH:$KORVEL_PG_BIN"

work="$(mktemp -d /tmp/korvel-journal-bench.XXXXXX)"
chmod 755 "$work"
pg_port="$(free_port)"
pg_dir="$work/pgdata"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  remove_private_postgres "$pg_dir" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Durable as bench/run.sh has it: fsync on, commits not waited for.
KORVEL_PG_TEST_MODE=0 start_private_postgres "$pg_dir" "$pg_port"
real_pg_dir="$(_korvel_pg_real_dir "$pg_dir")"
{
  echo "max_connections = 300"
  echo "shared_buffers = 256MB"
  echo "synchronous_commit = off"
} >>"$real_pg_dir/korvel.conf"
_korvel_as_pg_user "$KORVEL_PG_BIN/pg_ctl" -D "$real_pg_dir" -w -s restart -l "$real_pg_dir/server.log" >/dev/null
apply_schema 127.0.0.1 "$pg_port" postgres korvel_bench
psql_db=(psql -X -q -tA -h 127.0.0.1 -p "$pg_port" -U postgres -d korvel_bench -v ON_ERROR_STOP=1)

server_port="$(free_port)"
mkdir -p "$work/server/infra"
cat >"$work/server/infra/development.yaml" <<EOF
server:
  port: "$server_port"
postgresql:
  host: "127.0.0.1"
  port: "$pg_port"
  db: "korvel_bench"
  driver: "postgres"
  username: "postgres"
  password: "postgres"
  ssl-mode: "disable"
  max-idle-connections-in-second: $pool
  max-open-connections-in-second: $pool
  connection-max-life-time-in-second: 3600
jwt:
  token:
    expires-ttl: 86400
    secret: "bench-only-secret-$RANDOM$RANDOM"
log:
  log_format: "json"
  log_level: "warn"
EOF
start_server() {
  (cd "$work/server" && exec env ENV_MODE=development "$1" >"$work/server.out" 2>"$work/server.err") &
  server_pid=$!
  if ! wait_for_port "$server_port" 30; then
    korvel_log "the server did not start:"
    cat "$work/server.err" >&2
    exit 1
  fi
}
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# ---- seed: one organization with 16 outlets, an admin, 200 products and a payment method ----
org_id="$(python3 -c 'import uuid; print(uuid.uuid4())')"
"${psql_db[@]}" <<EOF >/dev/null
CREATE EXTENSION IF NOT EXISTS pgcrypto;
INSERT INTO organizations (id, name, plan_type, created_at, updated_at)
  VALUES ('$org_id', 'Bench', 'basic', now(), now());
INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, updated_at)
  SELECT gen_random_uuid(), '$org_id', 'Outlet ' || n, 'USD', true, now(), now()
    FROM generate_series(1, 16) n;
INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, is_active,
                   created_at, updated_at)
  SELECT gen_random_uuid(), '$org_id', (SELECT id FROM outlets WHERE organization_id = '$org_id'
                                         LIMIT 1), 'Admin', 'admin@bench.example',
         crypt('bench-password', gen_salt('bf', 10)), 'admin', true, now(), now();
INSERT INTO categories (id, organization_id, name, created_at, updated_at)
  VALUES (gen_random_uuid(), '$org_id', 'Drinks', now(), now());
INSERT INTO products (id, organization_id, category_id, name, price, cost, created_at, updated_at)
  SELECT gen_random_uuid(), '$org_id', (SELECT id FROM categories WHERE organization_id = '$org_id'),
         'Product ' || n, 2.5, 1, now(), now() FROM generate_series(1, 200) n;
INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, updated_at)
  VALUES (gen_random_uuid(), '$org_id', 'Cash', 'cash', true, now(), now());
EOF
"${psql_db[@]}" -c "VACUUM ANALYZE" >/dev/null
method_id="$("${psql_db[@]}" -c "SELECT id FROM payment_methods WHERE organization_id = '$org_id'")"
lua_list() { "${psql_db[@]}" -c "SELECT string_agg('\"' || id || '\"', ',') FROM (SELECT id FROM $1 WHERE organization_id = '$org_id' ORDER BY id $2) t"; }
products="$(lua_list products "")"

# One wrk script per outlet count: each thread keeps the orders it created and pays the oldest
# one before it creates another.
write_script() {
  local outlets="$1" file="$2"
  cat >"$file" <<EOF
local outlets = {$(lua_list outlets "LIMIT $outlets")}
local products = {$products}
local method = "$method_id"
local token = "$token"
local unpaid = {}
local headers = {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}
local threads = 0
setup = function(thread)
  threads = threads + 1
  thread:set("seed", threads)
end
init = function(args)
  math.randomseed(os.time() * 100 + seed)
end
request = function()
  local order = table.remove(unpaid, 1)
  if order then
    return wrk.format("POST", "/api/v1/payments", headers,
      '{"order_id":"' .. order.id .. '","payment_method_id":"' .. method .. '","amount":' .. order.total .. '}')
  end
  return wrk.format("POST", "/api/v1/orders", headers,
    '{"outlet_id":"' .. outlets[math.random(#outlets)] .. '","order_type":"dine_in","order_items":[{"product_id":"' ..
    products[math.random(#products)] .. '","quantity":1}]}')
end
response = function(status, headers, body)
  if status ~= 200 then return end
  if body:find('"order_number"', 1, true) then
    local id = body:match('"id":"([0-9a-f%-]+)"')
    local total = body:match('"total_amount":([0-9%.e%+%-]+)')
    if id and total then table.insert(unpaid, {id = id, total = total}) end
  end
end
EOF
}

start_server "$journal_bin"
token="$(curl -sf "http://127.0.0.1:$server_port/api/v1/auth/login" -H 'Content-Type: application/json' \
  -d '{"email":"admin@bench.example","password":"bench-password"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["token"])')"
stop_server
for outlets in "${outlet_counts[@]}"; do write_script "$outlets" "$work/flow-$outlets.lua"; done

payments() { "${psql_db[@]}" -c "SELECT count(*) FROM payments"; }
clock_ticks="$(getconf CLK_TCK)"
pg_master="$(head -1 "$real_pg_dir/postmaster.pid")"
# User + system CPU ticks of the processes; with CHILDREN=1 their reaped children's as well.
proc_ticks() {
  local pid total=0 t
  for pid in "$@"; do
    t="$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null |
      awk -v kids="${CHILDREN:-0}" '{print $12 + $13 + (kids ? $14 + $15 : 0)}')" || t=0
    total=$((total + ${t:-0}))
  done
  echo "$total"
}
# The whole cluster: the postmaster with the backends it reaped, and the processes alive now.
pg_ticks() {
  local kids
  kids="$(ps -o pid= --ppid "$pg_master" | tr '\n' ' ')"
  # shellcheck disable=SC2086
  echo $(($(CHILDREN=1 proc_ticks "$pg_master") + $(proc_ticks $kids)))
}

printf '%-8s %7s %6s %10s %8s %7s %7s %6s %10s %9s\n' server outlets conns "requests/s" \
  "flows/s" "p50 ms" "p99 ms" errors "server µs" "pg µs"
declare -A flows cpu
# Round 0 is not counted: the first runs on a fresh cluster are slower whichever server runs.
for ((round = 0; round <= rounds; ++round)); do
  # Each round starts with the other server, so that neither always runs on the larger tables.
  order=(base journal)
  if ((round % 2 == 0)); then order=(journal base); fi
  for outlets in "${outlet_counts[@]}"; do
    for conns in "${levels[@]}"; do
      for which in "${order[@]}"; do
        bin="$base_bin"
        if [ "$which" = journal ]; then bin="$journal_bin"; fi
        start_server "$bin"
        # A short warm-up prepares the statements on the pool's connections.
        wrk -t"$wrk_threads" -c"$conns" -d2s -s "$work/flow-$outlets.lua" \
          "http://127.0.0.1:$server_port" >/dev/null
        before="$(payments)"
        server_before="$(proc_ticks "$server_pid")"
        pg_before="$(pg_ticks)"
        out="$(wrk -t"$wrk_threads" -c"$conns" -d"${duration}s" --latency \
          -s "$work/flow-$outlets.lua" "http://127.0.0.1:$server_port")"
        server_after="$(proc_ticks "$server_pid")"
        pg_after="$(pg_ticks)"
        after="$(payments)"
        stop_server
        key="$which/$outlets/$conns"
        read -r line per_second cpu_flow < <(python3 - "$out" "$((after - before))" "$duration" \
          "$((server_after - server_before))" "$((pg_after - pg_before))" "$clock_ticks" \
          "$which" "$outlets" "$conns" <<'PY'
import re, sys
out = sys.argv[1]
paid, duration, server, pg, hz = (float(x) for x in sys.argv[2:7])
def ms(text):
    m = re.match(r"([\d.]+)(us|ms|s)", text)
    return float(m.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[m.group(2)]
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
p50 = ms(re.search(r"\s50%\s+(\S+)", out).group(1))
p99 = ms(re.search(r"\s99%\s+(\S+)", out).group(1))
m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
errors = int(m.group(1)) if m else 0
flows = paid / duration
server_us = server / hz * 1e6 / max(paid, 1)
pg_us = pg / hz * 1e6 / max(paid, 1)
row = "%-8s %7s %6s %10.0f %8.0f %7.2f %7.2f %6d %10.0f %9.0f" % (
    sys.argv[7], sys.argv[8], sys.argv[9], rps, flows, p50, p99, errors, server_us, pg_us)
print(row.replace(" ", "_"), flows, server_us + pg_us)
PY
        )
        if ((round == 0)); then continue; fi
        echo "${line//_/ }"
        flows[$key]="$(python3 -c "print(${flows[$key]:-0} + $per_second)")"
        cpu[$key]="$(python3 -c "print(${cpu[$key]:-0} + $cpu_flow)")"
      done
    done
  done
done
echo
for outlets in "${outlet_counts[@]}"; do
  for conns in "${levels[@]}"; do
    python3 -c "
b, j = ${flows[base/$outlets/$conns]}, ${flows[journal/$outlets/$conns]}
bc, jc = ${cpu[base/$outlets/$conns]} / $rounds, ${cpu[journal/$outlets/$conns]} / $rounds
print(f'$outlets outlet(s), $conns connections: journal / base flows = {j / b:.3f} '
      f'({j / $rounds:.0f} vs {b / $rounds:.0f} per second); CPU per flow {jc:.0f} vs {bc:.0f} µs')"
  done
done
