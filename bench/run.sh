#!/usr/bin/env bash
# The service under load beside what bounds it, in one run on this machine:
#   - GET /health against nginx serving the same JSON;
#   - GET /api/v1/products/:id and GET /api/v1/products (10 per page) against pgbench replaying
#     exactly the statements one such request sends (taken from PostgreSQL's statement log),
#     with as many pgbench clients (each on a thread of its own) as the server's pool has
#     connections; each at 64, 256 and 1024 keep-alive connections (wrk), with the server's
#     resident memory and thread count under that load;
#   - the till's write flows (bench/till.lua), each against pgbench replaying its statements and
#     transactions the same way (bench/replay.py): an order of 3 lines, the payment that
#     completes such an order (stock and ledger rows), and the two as one till step, at 64 and
#     256 connections;
#   - the till step taken on register sessions (one open session per connection, as one till
#     per connection, each selling in its session's outlet) beside the same step without a
#     session (each connection still selling in one outlet), the two run by turns, each with
#     its pgbench replay, the ratio of the two, and what PostgreSQL's backends wait on meanwhile;
#   - a fresh client's /health while 1,000 (and 10,000, when descriptors allow) idle
#     connections are held open;
#   - the CPU time per request of the server and of PostgreSQL (all its processes), from
#     /proc, beside PostgreSQL's CPU time per pgbench transaction of the same statements, and
#     how busy the whole machine was during each run.
# It builds the release server, starts its own PostgreSQL cluster, nginx and server on free
# ports, seeds one organization with 1,000 products (and, for the write flows, 256 outlets with
# stock, the orders each payment run pays, and a register with an open session per connection),
# and removes everything at exit.
#   bench/run.sh              # 10 s per measurement
#   BENCH_DURATION=30 bench/run.sh
#   BENCH_FLOWS=write bench/run.sh   # only the write flows (or only `read`, or only `session`:
#                                    # the till step with and without a session); any of the three
#   BENCH_REPEATS=3 bench/run.sh   # the read points, and the till step pair (by turns, the first
#                                  # of a pair alternating), 3 times over
#   BENCH_SERVER=/path/to/korvel-pos bench/run.sh   # another build of the server (no build)
#   BENCH_LOG_LEVEL=info BENCH_OTHER_LEVEL=warn bench/run.sh   # a second server at warn, its
#                                  # read points measured right after the first's; with
#                                  # BENCH_OTHER_SERVER=/path another build (before ÷ after)
#   BENCH_PROFILE=1 bench/run.sh   # instead of the table: perf's top functions of the server
#                                  # under /health and the product read at 64 connections, and
#                                  # of PostgreSQL under the product read and under pgbench
#                                  # (BENCH_PERF_OPTIONS=-g adds call chains)
set -euo pipefail

cd "$(dirname "$0")/.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

duration="${BENCH_DURATION:-10}"
read -r -a levels <<<"${BENCH_LEVELS:-64 256 1024}"
pool=50
wrk_threads="${BENCH_WRK_THREADS:-4}"

bash scripts/install-deps.sh
for tool in nginx wrk pgbench python3; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    korvel_log "$tool is missing; scripts/install-deps.sh installs it"
    exit 1
  fi
done
export PATH="$PATH:/usr/sbin:$KORVEL_PG_BIN"

# The process needs a descriptor per held connection.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

server_bin="${BENCH_SERVER:-}"
if [ -z "$server_bin" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc)" >/dev/null
  server_bin="$KORVEL_ROOT/build/korvel-pos"
fi
# Only the profile needs perf, so it is installed here rather than with the build tools.
if [ -n "${BENCH_PROFILE:-}" ] && ! command -v perf >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq linux-perf >/dev/null
fi

work="$(mktemp -d /tmp/korvel-bench.XXXXXX)"
chmod 755 "$work"
pg_port="$(free_port)"
pg_dir="$work/pgdata"
server_pid=""
nginx_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "${other_pid:-}" ]; then kill "$other_pid" 2>/dev/null || true; fi
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  remove_private_postgres "$pg_dir" 2>/dev/null || true
  if [ -n "${BENCH_KEEP:-}" ]; then korvel_log "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

KORVEL_PG_TEST_MODE=0 start_private_postgres "$pg_dir" "$pg_port"
real_pg_dir="$(_korvel_pg_real_dir "$pg_dir")"
{
  echo "max_connections = 300"
  echo "shared_buffers = 256MB"
  echo "synchronous_commit = off"
  # The bench vacuums and analyses before every write run itself: autovacuum would add its
  # work to whichever run it happened to fall in (the CPU columns count every backend).
  echo "autovacuum = off"
  echo "log_line_prefix = '%m [%p] '"
} >>"$real_pg_dir/korvel.conf"
_korvel_as_pg_user "$KORVEL_PG_BIN/pg_ctl" -D "$real_pg_dir" -w -s restart -l "$real_pg_dir/server.log" >/dev/null
apply_schema 127.0.0.1 "$pg_port" postgres korvel_bench
psql_db=(psql -X -q -tA -h 127.0.0.1 -p "$pg_port" -U postgres -d korvel_bench -v ON_ERROR_STOP=1)

# ---- the server ----
# start_server NAME BINARY LEVEL: starts a server from $work/NAME (its output in
# $work/NAME.out and .err) and sets started_pid and started_port.
secret="bench-only-secret-$RANDOM$RANDOM"
start_server() {
  local name="$1" binary="$2" level="$3"
  started_port="$(free_port)"
  mkdir -p "$work/$name/infra"
  cat >"$work/$name/infra/development.yaml" <<EOF
server:
  port: "$started_port"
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
    secret: "$secret"
log:
  log_format: "json"
  log_level: "$level"
EOF
  (cd "$work/$name" && exec env ENV_MODE=development "$binary" \
    >"$work/$name.out" 2>"$work/$name.err") &
  started_pid=$!
  if ! wait_for_port "$started_port" 30; then
    korvel_log "the server did not start:"
    cat "$work/$name.err" >&2
    exit 1
  fi
}
level="${BENCH_LOG_LEVEL:-warn}"
start_server server "$server_bin" "$level"
server_pid="$started_pid" server_port="$started_port"
# BENCH_OTHER_SERVER and/or BENCH_OTHER_LEVEL: a second server (another build, another log
# level), whose read points are measured right after the first's, so that the two compare
# within one run on the same machine state.
other_pid=""
if [ -n "${BENCH_OTHER_SERVER:-}${BENCH_OTHER_LEVEL:-}" ]; then
  other_level="${BENCH_OTHER_LEVEL:-$level}"
  start_server other "${BENCH_OTHER_SERVER:-$server_bin}" "$other_level"
  other_pid="$started_pid" other_port="$started_port"
  other_label="[${BENCH_OTHER_SERVER:+other build, }$other_level]"
fi
base="http://127.0.0.1:$server_port"

# ---- seed: one organization, its outlet and admin, a category and 1,000 products ----
org_id="$(python3 -c 'import uuid; print(uuid.uuid4())')"
outlet_id="$(python3 -c 'import uuid; print(uuid.uuid4())')"
"${psql_db[@]}" <<EOF >/dev/null
CREATE EXTENSION IF NOT EXISTS pgcrypto;
INSERT INTO organizations (id, name, plan_type, created_at, updated_at)
  VALUES ('$org_id', 'Bench', 'basic', now(), now());
INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, updated_at)
  VALUES ('$outlet_id', '$org_id', 'Main', 'USD', true, now(), now());
INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, is_active,
                   created_at, updated_at)
  VALUES (gen_random_uuid(), '$org_id', '$outlet_id', 'Admin', 'admin@bench.example',
          crypt('bench-password', gen_salt('bf', 10)), 'admin', true, now(), now());
EOF
token="$(curl -sf "$base/api/v1/auth/login" -H 'Content-Type: application/json' \
  -d '{"email":"admin@bench.example","password":"bench-password"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["token"])')"
auth=(-H "Authorization: Bearer $token")
category_id="$(curl -sf "$base/api/v1/categories" "${auth[@]}" -H 'Content-Type: application/json' \
  -d '{"name":"Drinks"}' | python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["id"])')"
python3 - "$base" "$token" "$category_id" <<'EOF'
import http.client, json, sys, urllib.parse
base, token, category = sys.argv[1:4]
url = urllib.parse.urlparse(base)
conn = http.client.HTTPConnection(url.hostname, url.port)
for i in range(1000):
    body = json.dumps({"category_id": category, "name": f"Product {i:04d}", "sku": f"SKU-{i:04d}",
                       "price": 1.5 + i, "cost": 1.0})
    conn.request("POST", "/api/v1/products", body,
                 {"Content-Type": "application/json", "Authorization": "Bearer " + token})
    reply = conn.getresponse()
    data = reply.read()
    if reply.status != 200:
        sys.exit(f"creating product {i} failed: {reply.status} {data[:300]!r}")
EOF
# As autovacuum would leave the tables after a while: visibility map set (counts read the index
# alone) and statistics fresh. 1,000 inserts stay under autovacuum's own threshold.
"${psql_db[@]}" -c "VACUUM ANALYZE" >/dev/null
product_id="$("${psql_db[@]}" -c "SELECT id FROM products WHERE organization_id = '$org_id' ORDER BY sku LIMIT 1 OFFSET 500")"
one_path="/api/v1/products/$product_id"
list_path="/api/v1/products?page=1&limit=10"

# ---- the statements of one request, from the statement log, as a pgbench script ----
# capture NAME COMMAND...: logs every statement of the server's sessions while COMMAND runs
# (after it ran once unlogged, so the statements are prepared on some connection) and turns them
# into $work/NAME.pgbench and $work/NAME.vars (bench/replay.py; $work/NAME.map, when present,
# names the values that change per transaction).
capture() {
  local name="$1" log="$real_pg_dir/server.log" from
  shift
  "$@" >/dev/null
  from="$(wc -c <"$log")"
  "${psql_db[@]}" -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
  sleep 0.5
  "$@" >"$work/$name.reply"
  sleep 0.5
  "${psql_db[@]}" -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
  tail -c +"$((from + 1))" "$log" >"$work/$name.log"
  if [ -n "${CAPTURE_MAP:-}" ]; then "$CAPTURE_MAP" "$name"; fi
  python3 bench/replay.py "$work/$name.log" "$work/$name.pgbench" "$work/$name.vars" \
    ${CAPTURE_MAP:+"$work/$name.map"}
}
get() { curl -sf "$base$1" "${auth[@]}"; }
capture one get "$one_path"
capture list get "$list_path"

# ---- the till's write flows: seed and statements ----
# Orders are taken in $outlets outlets of the organization (a till's order counter and stock
# rows are its outlet's, so concurrent tills do not all queue on one row), each holding stock of
# the three products an order sells (quantities 1, 2 and 3). The ids the bench must know in
# advance are written from slot and number: uuid(slot, n) = %08x(slot)-0000-4000-8000-%012d(n),
# the same in SQL, in bench/till.lua and in bench/replay.py:
#   0x10 order n of the orders seeded to be paid, 0x11..0x13 its lines;
#   0x20 outlet k, 0x21..0x23 the stock of product 1..3 there;
#   0x30 register i (till i, in outlet i mod $outlets), 0x31 its open session.
# (The ids a replayed request creates are md5s of a number per transaction: bench/replay.py.)
# Every run of a payment flow pays a block of orders seeded for it alone, and each run starts
# from the same stock, so repeated runs do the same work.
outlets="${BENCH_OUTLETS:-256}"
write_rate="${BENCH_WRITE_RATE:-25000}" # the most payments per second a block is seeded for
sql_uuid() { echo "(lpad(to_hex($1), 8, '0') || '-0000-4000-8000-' || lpad(($2)::text, 12, '0'))::uuid"; }
uuid_of() { printf '%08x-0000-4000-8000-%012d' "$1" "$2"; }
# The points measured: `read`, `write` (order, payment, step) and `session` (the step of one
# till per connection with and without a register session, by turns); both write kinds need
# the write seed.
flows=" ${BENCH_FLOWS:-read write session} "
flows_write="" flows_session=""
case "$flows" in *" write "*) flows_write=1 ;; esac
case "$flows" in *" session "*) flows_session=1 ;; esac
flows_till="$flows_write$flows_session"
read -r -a write_levels <<<"${BENCH_WRITE_LEVELS:-64 256}"
if [ -n "$flows_till" ]; then
  post() { curl -sf "$base$1" "${auth[@]}" -H 'Content-Type: application/json' -d "$2"; }
  field_of() { python3 -c 'import json,sys; print(json.load(sys.stdin)["data"][sys.argv[1]])' "$1"; }
  method_id="$(post /api/v1/payment-methods \
    "{\"organization_id\":\"$org_id\",\"name\":\"Cash\",\"type\":\"cash\"}" | field_of id)"
  mapfile -t till_products < <("${psql_db[@]}" -c "SELECT id FROM products WHERE organization_id = '$org_id' ORDER BY sku LIMIT 3")
  # The outlets as copies of the first one, and their stock.
  "${psql_db[@]}" >/dev/null <<SQL
INSERT INTO outlets
SELECT (jsonb_populate_record(NULL::outlets, to_jsonb(o) || jsonb_build_object(
          'id', $(sql_uuid 32 k), 'name', 'Till outlet ' || k))).*
FROM outlets o, generate_series(0, $outlets - 1) k WHERE o.id = '$outlet_id';
INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at)
SELECT $(sql_uuid "33 + j" k), $(sql_uuid 32 k), (ARRAY['${till_products[0]}', '${till_products[1]}',
       '${till_products[2]}']::uuid[])[j + 1], 1000000000, 0, now()
FROM generate_series(0, $outlets - 1) k, generate_series(0, 2) j;
SQL
  # till_body OUTLET [FIELDS]: an order of 3 lines in outlet OUTLET (FIELDS: more, from a comma).
  till_body() {
    echo "{\"outlet_id\":\"$(uuid_of 32 "$1")\",\"order_type\":\"dine_in\",\"order_items\":[" \
      "{\"product_id\":\"${till_products[0]}\",\"quantity\":1}," \
      "{\"product_id\":\"${till_products[1]}\",\"quantity\":2}," \
      "{\"product_id\":\"${till_products[2]}\",\"quantity\":3}]${2:-}}"
  }
  template_order="$(post /api/v1/orders "$(till_body 0)" | field_of id)"
  till_total="$("${psql_db[@]}" -c "SELECT total_amount FROM orders WHERE id = '$template_order'")"
  # seed_orders FIRST COUNT: orders FIRST .. FIRST+COUNT-1 to be paid, as copies of an order the
  # server took (outlet n mod $outlets), then the tables vacuumed and analysed.
  seed_orders() {
    "${psql_db[@]}" >/dev/null <<SQL
INSERT INTO orders
SELECT (jsonb_populate_record(NULL::orders, to_jsonb(o) || jsonb_build_object(
          'id', $(sql_uuid 16 n), 'outlet_id', $(sql_uuid 32 "n % $outlets"), 'order_number', 'S/' || n))).*
FROM orders o, generate_series($1, $1 + $2 - 1) n WHERE o.id = '$template_order';
INSERT INTO order_items
SELECT (jsonb_populate_record(NULL::order_items, to_jsonb(i) || jsonb_build_object(
          'id', $(sql_uuid "16 + i.quantity" n), 'order_id', $(sql_uuid 16 n)))).*
FROM order_items i, generate_series($1, $1 + $2 - 1) n WHERE i.order_id = '$template_order';
SQL
    "${psql_db[@]}" -c "VACUUM ANALYZE orders, order_items, payments, inventory, inventory_movements, order_sequences" >/dev/null
  }
  seed_orders 1 9
  echo 10 >"$work/next_order" # the first order not yet seeded
  admin_id="$("${psql_db[@]}" -c "SELECT id FROM users WHERE email = 'admin@bench.example'")"
  keep_ids="$(printf '"%s",' "$org_id" "${till_products[@]}" "$method_id" "$admin_id")"
  # One till per connection (and per pgbench client): register i in outlet i mod $outlets with
  # an open session, copies of a register and session the server made.
  if [ -n "$flows_session" ]; then
    tills="$pool"
    for c in "${write_levels[@]}"; do if ((c > tills)); then tills="$c"; fi; done
    template_register="$(post /api/v1/registers "{\"outlet_id\":\"$outlet_id\",\"name\":\"Template\"}" | field_of id)"
    template_session="$(post "/api/v1/registers/$template_register/open" '{"opening_float":100}' | field_of id)"
    "${psql_db[@]}" >/dev/null <<SQL
INSERT INTO registers
SELECT (jsonb_populate_record(NULL::registers, to_jsonb(r) || jsonb_build_object(
          'id', $(sql_uuid 48 i), 'outlet_id', $(sql_uuid 32 "i % $outlets"), 'name', 'Till ' || i))).*
FROM registers r, generate_series(0, $tills - 1) i WHERE r.id = '$template_register';
INSERT INTO register_sessions
SELECT (jsonb_populate_record(NULL::register_sessions, to_jsonb(s) || jsonb_build_object(
          'id', $(sql_uuid 49 i), 'outlet_id', $(sql_uuid 32 "i % $outlets"), 'register_id', $(sql_uuid 48 i)))).*
FROM register_sessions s, generate_series(0, $tills - 1) i WHERE s.id = '$template_session';
VACUUM ANALYZE registers, register_sessions;
SQL
  fi
  # The pgbench lines that number a transaction: n (the order it pays: client c pays orders
  # base + c*per + 1, 2, ...), k (its outlet) and m (the number of the ids it creates, unique
  # over all runs).
  head="[\"\\\\set t :t + 1\", \"\\\\set n :base + :client_id * :per + :t\", \"\\\\set k :n % $outlets\", \"\\\\set m :run * 1000000000 + :n\"]"
  # write_map NAME: which captured values change per transaction.
  write_map() {
    local name="$1" values="" j k
    case "$name" in
      pay) # order 2 of the seed, in outlet 2
        k=2
        values="\"$(uuid_of 16 2)\": \"$(sql_uuid 16 :n)\", \"S/2\": \"'S/' || :n\","
        for j in 1 2 3; do values+="\"$(uuid_of $((16 + j)) 2)\": \"$(sql_uuid $((16 + j)) :n)\","; done
        ;;
      order) k=5 ;;
      step) k=7 ;;
      till) k=8 ;; # till 8 sells in outlet 8; a pgbench client is till :client_id
      session)
        k=9
        values="\"$(uuid_of 49 $k)\": \"$(sql_uuid 49 :s)\","
        ;;
    esac
    values+="\"$(uuid_of 32 $k)\": \"$(sql_uuid 32 :k)\","
    for j in 1 2 3; do values+="\"$(uuid_of $((32 + j)) $k)\": \"$(sql_uuid $((32 + j)) :k)\","; done
    if [ "$name" != pay ]; then
      local number
      number="$(field_of order_number <"$work/$name.reply")"
      values+="\"$number\": \"'R/' || :m\","
    fi
    local lines="$head"
    if [ "$name" = till ] || [ "$name" = session ]; then lines="${head%]}, \"\\\\set s :client_id\", \"\\\\set k :s % $outlets\"]"; fi
    echo "{\"head\": $lines, \"keep\": [${keep_ids%,}], \"new_ids\": \"m\", \"values\": {${values%,}}}" >"$work/$name.map"
  }
  # The requests captured: each runs twice (unlogged, then logged), the second time on the
  # order, or in the outlet, that the map above names.
  paid=0
  pay_next() { paid=$((paid + 1)); post /api/v1/payments "{\"order_id\":\"$(uuid_of 16 "$paid")\",\"payment_method_id\":\"$method_id\",\"amount\":$till_total}"; }
  order_in() { post /api/v1/orders "$(till_body "$1")"; }
  order_outlet=3
  order_next() { order_outlet=$((order_outlet + 1)); order_in "$order_outlet"; }
  step_outlet=5
  step_next() {
    local reply
    step_outlet=$((step_outlet + 1))
    reply="$(order_in "$step_outlet")"
    post /api/v1/payments "{\"order_id\":\"$(echo "$reply" | field_of id)\",\"payment_method_id\":\"$method_id\",\"amount\":$till_total}" >/dev/null
    echo "$reply"
  }
  CAPTURE_MAP=write_map capture pay pay_next
  CAPTURE_MAP=write_map capture order order_next
  CAPTURE_MAP=write_map capture step step_next
  if [ -n "$flows_session" ]; then
    # Till 8's step, till 9's on its session (replayed), and for the statement counts an
    # order on a session, a payment naming it and one naming none (taken on its order's).
    on_session() { echo ",\"register_session_id\":\"$(uuid_of 49 "$1")\""; }
    session_order() { post /api/v1/orders "$(till_body "$1" "$(on_session "$1")")"; }
    session_pay() { post /api/v1/payments "{\"order_id\":\"$1\",\"payment_method_id\":\"$method_id\",\"amount\":$till_total$2}"; }
    till_step() {
      local reply
      reply="$(order_in 8)"
      session_pay "$(echo "$reply" | field_of id)" "" >/dev/null
      echo "$reply"
    }
    session_step() {
      local reply
      reply="$(session_order 9)"
      session_pay "$(echo "$reply" | field_of id)" "$(on_session 9)" >/dev/null
      echo "$reply"
    }
    CAPTURE_MAP=write_map capture till till_step
    CAPTURE_MAP=write_map capture session session_step
    capture session_order session_order 10
    # Orders taken on till 11 beforehand, paid one per call.
    mapfile -t session_orders < <(for _ in 1 2 3 4; do session_order 11 | field_of id; done)
    session_paid=0
    session_pay_next() {
      session_paid=$((session_paid + 1))
      session_pay "${session_orders[$((session_paid - 1))]}" "$1"
    }
    capture session_pay session_pay_next "$(on_session 11)"
    capture session_pay_own session_pay_next ""
  fi
fi

# ---- nginx serving the same JSON ----
nginx_port="$(free_port)"
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
worker_rlimit_nofile 65536;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 16384; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  server {
    listen 127.0.0.1:$nginx_port reuseport backlog=4096;
    location = /health {
      default_type application/json;
      return 200 '{"status":"Healthy!!"}';
    }
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
nginx_pid=$!
wait_for_port "$nginx_port" 10

# ---- measuring ----
clock_ticks="$(getconf CLK_TCK)"
pg_master="$(head -1 "$real_pg_dir/postmaster.pid")"
# proc_ticks PID...: user + system CPU ticks of the processes (and, with CHILDREN=1, of their
# reaped children as well).
proc_ticks() {
  local pid total=0 t
  for pid in "$@"; do
    # The fields after the command name, which is in parentheses and may hold spaces.
    t="$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null |
      awk -v kids="${CHILDREN:-0}" '{print $12 + $13 + (kids ? $14 + $15 : 0)}')" || t=0
    total=$((total + ${t:-0}))
  done
  echo "$total"
}
# pg_ticks: CPU ticks of the whole cluster: the postmaster with every backend it has reaped, and
# the processes alive now (so connections that come and go during a run are counted too).
pg_ticks() {
  local kids
  kids="$(ps -o pid= --ppid "$pg_master" | tr '\n' ' ')"
  # shellcheck disable=SC2086
  echo $(($(CHILDREN=1 proc_ticks "$pg_master") + $(proc_ticks $kids)))
}

# machine_ticks: "busy total" CPU ticks of the whole machine so far (/proc/stat), for how busy
# it was during a run (other work on the machine included).
machine_ticks() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9; exit}' /proc/stat; }
# busy_percent BEFORE AFTER: the machine's busy share between two machine_ticks samples.
busy_percent() {
  local b0 t0 b1 t1
  read -r b0 t0 <<<"$1"
  read -r b1 t1 <<<"$2"
  echo $(((b1 - b0) * 100 / (t1 - t0 > 0 ? t1 - t0 : 1)))
}

# switches PID: context switches so far of the process's threads.
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }

# wrk_run CONNECTIONS URL [ARG...]: prints "rps p50_ms p99_ms errors rss_mib threads server_us
# pg_us busy switches" (CPU per request of the server and of PostgreSQL, the machine's busy
# percent, the server's context switches per request).
# WRK_THREADS sets wrk's threads (default: BENCH_WRK_THREADS, at most one per connection).
wrk_run() {
  local c="$1" url="$2"
  shift 2
  local threads="${WRK_THREADS:-$((c < wrk_threads ? c : wrk_threads))}" out sample_file="$work/sample"
  local server_before pg_before server_after pg_after machine_before switches_before
  : >"$sample_file"
  (
    sleep "$((duration / 2))"
    awk '/^VmRSS/ {r=$2} /^Threads/ {t=$2} END {printf "%.1f %d\n", r/1024, t}' \
      "/proc/$server_pid/status" >"$sample_file"
  ) &
  local sampler=$!
  server_before="$(proc_ticks "$server_pid")"
  pg_before="$(pg_ticks)"
  machine_before="$(machine_ticks)"
  switches_before="$(switches "$server_pid")"
  out="$(wrk --latency -t"$threads" -c"$c" -d"${duration}s" --timeout 5s "$@" "$url")"
  server_after="$(proc_ticks "$server_pid")"
  pg_after="$(pg_ticks)"
  wait "$sampler" || true
  python3 - "$out" "$(cat "$sample_file")" "$((server_after - server_before))" \
    "$((pg_after - pg_before))" "$clock_ticks" "$(busy_percent "$machine_before" "$(machine_ticks)")" \
    "$(($(switches "$server_pid") - switches_before))" <<'EOF'
import re, sys
out, sample = sys.argv[1], sys.argv[2]
server_ticks, pg_ticks, hz = (float(x) for x in sys.argv[3:6])
busy, switched = sys.argv[6], int(sys.argv[7])
def ms(text):
    v = float(re.match(r"([\d.]+)", text).group(1))
    return v / 1000 if text.endswith("us") else v * 1000 if text.endswith("s") and not text.endswith("ms") else v
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
p50 = ms(re.search(r"\s50%\s+(\S+)", out).group(1))
p99 = ms(re.search(r"\s99%\s+(\S+)", out).group(1))
errors = 0
m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
if m:
    errors += sum(int(x) for x in m.groups())
m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
if m:
    errors += int(m.group(1))
served = int(re.search(r"(\d+) requests in", out).group(1))
us = lambda ticks: f"{ticks / hz * 1e6 / served:.0f}" if served else "-"
print(f"{rps:.0f} {p50:.2f} {p99:.2f} {errors} {sample or '- -'} {us(server_ticks)} {us(pg_ticks)} {busy} "
      f"{switched / served if served else 0:.1f}")
EOF
}

# pgbench_run NAME [DEFINE...]: prints "tps avg_ms p99_ms errors pg_us pgbench_us busy" (CPU per
# transaction of PostgreSQL and of pgbench itself, the machine's busy percent). One pgbench thread
# per client, so that pgbench's own threads do not bound it. pgbench's per-transaction log is too
# coarse for a median (it records many short transactions as 0 µs), so its average stands in.
pgbench_run() {
  local name="$1" defines=()
  shift
  while IFS= read -r line; do defines+=(-D "$line"); done <"$work/$name.vars"
  for line in "$@"; do defines+=(-D "$line"); done
  rm -rf "$work/pgbench-$name" && mkdir "$work/pgbench-$name"
  local out pg_before pg_after machine_before
  pg_before="$(pg_ticks)"
  machine_before="$(machine_ticks)"
  # `times` ends the output with the CPU time of the subshell's children: pgbench's.
  out="$(cd "$work/pgbench-$name" && pgbench -n -M prepared -h 127.0.0.1 -p "$pg_port" -U postgres \
    -c "$pool" -j "$pool" -T "$duration" -f "$work/$name.pgbench" -l --sampling-rate=0.2 \
    "${defines[@]}" korvel_bench 2>&1; times)"
  pg_after="$(pg_ticks)"
  cat "$work/pgbench-$name"/pgbench_log.* | awk '{print $3}' | sort -n >"$work/pgbench-$name/lat"
  python3 - "$out" "$work/pgbench-$name/lat" "$((pg_after - pg_before))" "$clock_ticks" \
    "$(busy_percent "$machine_before" "$(machine_ticks)")" <<'EOF'
import re, sys
out = sys.argv[1]
pg_ticks, hz, busy = float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
m = re.search(r"number of transactions actually processed: (\d+)", out)
if not m or "tps = " not in out:
    sys.exit("pgbench failed:\n" + out[-3000:])
done = int(m.group(1))
lat = [int(x) for x in open(sys.argv[2]) if x.strip()]
tps = float(re.search(r"tps = ([\d.]+)", out).group(1))
avg = float(re.search(r"latency average = ([\d.]+) ms", out).group(1))
failed = re.search(r"number of failed transactions: (\d+)", out)
pct = lambda p: lat[min(len(lat) - 1, int(len(lat) * p))] / 1000 if lat else 0
per = lambda seconds: f"{seconds * 1e6 / done:.0f}" if done else "-"
# The last line of `times`: the children's user and system time, as 0m1.234s.
clock = re.findall(r"(\d+)m([\d.]+)s", out.strip().splitlines()[-1])
own = sum(int(mins) * 60 + float(secs) for mins, secs in clock)
print(f"{tps:.0f} {avg:.2f} {pct(0.99):.2f} {failed.group(1) if failed else 0} {per(pg_ticks / hz)} {per(own)} {busy}")
EOF
}

# idle_probe COUNT: a fresh client's /health time (ms) with COUNT idle connections held open.
idle_probe() {
  python3 - "$server_port" "$1" <<'EOF'
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
try:
    for i in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        if i % 2 == 0:  # half between requests, half that never sent a byte
            s.sendall(b"GET /health HTTP/1.1\r\nHost: b\r\n\r\n")
            s.recv(4096)
        held.append(s)
except OSError as e:
    print(f"- (only {len(held)} connections: {e})")
    sys.exit(0)
time.sleep(1)
best = None
for _ in range(5):
    t = time.perf_counter()
    c = socket.create_connection(("127.0.0.1", port))
    c.sendall(b"GET /health HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n")
    data = b""
    while b"Healthy" not in data:
        chunk = c.recv(4096)
        if not chunk:
            break
        data += chunk
    took = (time.perf_counter() - t) * 1000
    c.close()
    best = took if best is None else max(best, took)
print(f"{best:.1f}")
EOF
}

echo "server $base (pool $pool), nginx :$nginx_port, PostgreSQL :$pg_port; ${duration}s per run, $(nproc) cores" >&2
# The write runs keep what they sell: about 1 GiB of tables and WAL a minute on this machine.
# A full disk stops PostgreSQL (and whatever else writes there), so say so before it happens.
if [ -n "$flows_till" ]; then
  free_gib=$(($(df -Pk "$work" | awk 'NR == 2 {print $4}') / 1048576))
  if ((free_gib < 12)); then
    korvel_log "only $free_gib GiB free under $work: the write runs write about 1 GiB a minute" \
      "(fewer BENCH_REPEATS or BENCH_WRITE_LEVELS, or a shorter BENCH_DURATION, write less)"
  fi
fi

# ---- the write flows ----
# Runs are measured in subshells ($(...)), so what they count lives in files.
echo 0 >"$work/run_number"
# prepare_run: every run starts from the same stock, with the tables vacuumed; sets run_number.
prepare_run() {
  run_number=$(($(cat "$work/run_number") + 1))
  echo "$run_number" >"$work/run_number"
  "${psql_db[@]}" -c "UPDATE inventory SET quantity = 1000000000 WHERE quantity <> 1000000000" \
    -c "VACUUM ANALYZE orders, order_items, payments, inventory, inventory_movements, order_sequences" >/dev/null
}
# pay_block CLIENTS: seeds the orders a payment run of CLIENTS clients pays and sets block_base
# and block_per (client c pays block_base + c*block_per + 1, 2, ...; block_per is odd, so that
# clients paying their i-th orders sell in different outlets).
pay_block() {
  local next
  next="$(cat "$work/next_order")"
  block_per=$(((write_rate * duration / $1) | 1))
  block_base=$((next - 1))
  seed_orders "$next" $(($1 * block_per))
  echo $((next + $1 * block_per)) >"$work/next_order"
}
# till_wrk FLOW CONNECTIONS: wrk_run of a write flow.
till_wrk() {
  local flow="$1" c="$2" threads
  threads=$((c < wrk_threads ? c : wrk_threads))
  if [ "$flow" != order ] && [ "$flow" != pay ]; then threads="$c"; fi
  block_base=0 block_per=0
  if [ "$flow" = pay ]; then pay_block "$threads"; fi
  prepare_run
  if [ -n "${BEFORE_RUN:-}" ]; then "$BEFORE_RUN"; fi
  WRK_THREADS="$threads" TILL_FLOW="$flow" TILL_TOKEN="$token" TILL_METHOD="$method_id" \
    TILL_TOTAL="$till_total" TILL_OUTLETS="$outlets" TILL_BASE="$block_base" TILL_PER="$block_per" \
    TILL_PRODUCT1="${till_products[0]}" TILL_PRODUCT2="${till_products[1]}" \
    TILL_PRODUCT3="${till_products[2]}" wrk_run "$c" "$base" -s bench/till.lua
}
# till_pgbench FLOW: pgbench_run of a write flow's statements.
till_pgbench() {
  local flow="$1"
  block_base=0 block_per=9999991
  if [ "$flow" = pay ]; then pay_block "$pool"; fi
  prepare_run
  if [ -n "${BEFORE_RUN:-}" ]; then "$BEFORE_RUN"; fi
  # A failed replay stops the bench (its message is on standard error) rather than leave a
  # row empty.
  pgbench_run "$flow" t=0 "run=$run_number" "base=$block_base" "per=$block_per" || return 1
  if [ "$flow" = pay ]; then
    local twice
    twice="$("${psql_db[@]}" -c "SELECT count(*) FROM (SELECT order_id FROM payments GROUP BY order_id HAVING count(*) > 1) t")"
    if [ "$twice" != 0 ]; then
      korvel_log "pgbench paid $twice orders more than once: raise BENCH_WRITE_RATE (now $write_rate)"
    fi
  fi
}
# top15 DATA [OPTION...]: the 15 functions with the most own CPU time in a perf recording.
top15() {
  local data="$1"
  shift
  perf report -i "$data" "$@" --percentage relative --no-children --sort dso,symbol --stdio -q 2>/dev/null |
    sed -E 's/[[:space:]]+(-[[:space:]]+)*$//' | grep -v '^$' | cut -c1-160 | head -15 || true
}
# profile NAME URL [HEADER...]: the server's top 15 functions by own CPU time under wrk at 64
# connections (and PostgreSQL's, for routes that reach it).
profile() {
  local name="$1" url="$2" recorder pg_recorder
  shift 2
  # shellcheck disable=SC2086
  perf record -q -F 1999 ${BENCH_PERF_OPTIONS:-} -p "$server_pid" -o "$work/perf-$name.data" \
    -- sleep "$duration" >/dev/null 2>&1 &
  recorder=$!
  # The whole machine, since backends may start during the run; only postgres is reported.
  # shellcheck disable=SC2086
  perf record -q -F 999 ${BENCH_PERF_OPTIONS:-} -a -o "$work/perf-$name-pg.data" -- sleep "$duration" \
    >/dev/null 2>&1 &
  pg_recorder=$!
  wrk_run 64 "$url" "$@" >"$work/perf-$name.wrk"
  wait "$recorder" "$pg_recorder" || true
  echo "== $name at 64 connections (rps p50 p99 errors rss threads server_us pg_us): $(cat "$work/perf-$name.wrk")"
  top15 "$work/perf-$name.data"
  if [ "$name" != health ]; then
    echo "== PostgreSQL under $name"
    top15 "$work/perf-$name-pg.data" --pid "$(cluster_pids)"
  fi
}
# cluster_pids: this cluster's processes, comma-separated.
cluster_pids() { (echo "$pg_master"; ps -o pid= --ppid "$pg_master") | tr -d ' ' | paste -sd,; }
if [ -n "${BENCH_PROFILE:-}" ]; then
  profile health "$base/health"
  profile one "$base$one_path" "${auth[@]}"
  # The same statements from pgbench, for what PostgreSQL itself needs.
  # shellcheck disable=SC2086
  perf record -q -F 999 ${BENCH_PERF_OPTIONS:-} -a -o "$work/perf-pgbench.data" -- sleep "$duration" \
    >/dev/null 2>&1 &
  recorder=$!
  (sleep "$((duration / 2))" && cluster_pids >"$work/pgbench-pids") &
  echo "== pgbench one (tps avg_ms p99_ms errors pg_us): $(pgbench_run one)"
  wait "$recorder" || true
  top15 "$work/perf-pgbench.data" --pid "$(cat "$work/pgbench-pids")"
  echo "== the statements of one product read"
  cut -c1-160 "$work/one.pgbench"
  if [ -n "$flows_write" ]; then
    # The completing payment, from the server and from pgbench; the recorders start once the
    # run's orders are seeded (BEFORE_RUN).
    # The runs are measured in subshells: the recorders are waited for by their ids.
    : >"$work/recorders"
    await_recorders() {
      local pid
      while read -r pid; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
      done <"$work/recorders"
      : >"$work/recorders"
    }
    # shellcheck disable=SC2317 # run through BEFORE_RUN
    record_pay() {
      # shellcheck disable=SC2086
      perf record -q -F 1999 ${BENCH_PERF_OPTIONS:-} -p "$server_pid" -o "$work/perf-pay.data" \
        -- sleep "$duration" >/dev/null 2>&1 &
      echo $! >>"$work/recorders"
      # shellcheck disable=SC2086
      perf record -q -F 999 ${BENCH_PERF_OPTIONS:-} -a -o "$work/perf-pay-pg.data" -- sleep "$duration" \
        >/dev/null 2>&1 &
      echo $! >>"$work/recorders"
    }
    echo "== pay at 64 connections (rps p50 p99 errors rss threads server_us pg_us busy cs): $(BEFORE_RUN=record_pay till_wrk pay 64)"
    await_recorders
    top15 "$work/perf-pay.data"
    echo "== PostgreSQL under pay"
    top15 "$work/perf-pay-pg.data" --pid "$(cluster_pids)"
    # shellcheck disable=SC2317 # run through BEFORE_RUN
    record_pgbench_pay() {
      # shellcheck disable=SC2086
      perf record -q -F 999 ${BENCH_PERF_OPTIONS:-} -a -o "$work/perf-pgbench-pay.data" -- sleep "$duration" \
        >/dev/null 2>&1 &
      echo $! >>"$work/recorders"
      (sleep "$((duration / 2))" && cluster_pids >"$work/pgbench-pay-pids") &
    }
    echo "== pgbench pay (tps avg_ms p99_ms errors pg_us pgbench_us busy): $(BEFORE_RUN=record_pgbench_pay till_pgbench pay)"
    await_recorders
    top15 "$work/perf-pgbench-pay.data" --pid "$(cat "$work/pgbench-pay-pids")"
  fi
  # BENCH_PROFILE=DIR keeps the recordings there for a closer look (perf report -i DIR/...).
  if [ -d "$BENCH_PROFILE" ]; then
    cp "$work"/perf-*.data "$BENCH_PROFILE"/
    cluster_pids >"$BENCH_PROFILE/cluster-pids"
    cp "$work"/pgbench-*pids "$BENCH_PROFILE/"
  fi
  exit 0
fi
declare -A result
# idle_busy: the machine's busy percent over 3 s while the bench sends nothing, i.e. the other
# work on the machine, with the load average.
idle_busy() {
  local before
  before="$(machine_ticks)"
  sleep 3
  echo "$(busy_percent "$before" "$(machine_ticks)") % (load average $(cut -d' ' -f1-3 /proc/loadavg))"
}
idle_before="$(idle_busy)"
flows_read=""
case "$flows" in *" read "*) flows_read=1 ;; esac
# rss_now: the server's resident memory in MiB.
rss_now() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$server_pid/status"; }
# BENCH_REPEATS runs the read points that many times over (the table shows the last), to see
# whether the server's memory keeps growing from one repeat to the next, and the step pair with
# and without a session that many times by turns (the table shows their means).
repeats="${BENCH_REPEATS:-1}"
rss_by_repeat=""
if [ -n "$flows_read" ]; then
  for ((repeat = 1; repeat <= repeats; repeat++)); do
    for c in "${levels[@]}"; do
      result[health,$c]="$(wrk_run "$c" "$base/health")"
      result[nginx,$c]="$(nginx_pid="" wrk_run "$c" "http://127.0.0.1:$nginx_port/health")"
      result[one,$c]="$(wrk_run "$c" "$base$one_path" "${auth[@]}")"
      result[list,$c]="$(wrk_run "$c" "$base$list_path" "${auth[@]}")"
      rss_by_repeat+=" $(rss_now)"
      if [ -n "$other_pid" ]; then
        other="http://127.0.0.1:$other_port"
        result[ohealth,$c]="$(server_pid="$other_pid" wrk_run "$c" "$other/health")"
        result[oone,$c]="$(server_pid="$other_pid" wrk_run "$c" "$other$one_path" "${auth[@]}")"
        result[olist,$c]="$(server_pid="$other_pid" wrk_run "$c" "$other$list_path" "${auth[@]}")"
      fi
    done
    rss_by_repeat+=" |"
  done
  result[pg_one]="$(pgbench_run one)"
  result[pg_list]="$(pgbench_run list)"
  idle_1k="$(idle_probe 1000)"
  idle_10k="$(idle_probe 10000)"
fi

# mean_of SHAPE RESULT...: one result from several runs of one point, field by field as SHAPE
# says: m mean, M mean to a tenth, d median, s sum, l the last run's.
mean_of() {
  python3 - "$@" <<'EOF'
import statistics, sys
shape, runs = sys.argv[1].split(), [r.split() for r in sys.argv[2:]]
def of(i, how):
    values = [r[i] for r in runs if r[i] != "-"]
    if how == "l" or not values:
        return runs[-1][i]
    numbers = [float(v) for v in values]
    return {"m": lambda: f"{statistics.mean(numbers):.0f}", "M": lambda: f"{statistics.mean(numbers):.1f}",
            "d": lambda: f"{statistics.median(numbers):.2f}", "s": lambda: f"{sum(numbers):.0f}"}[how]()
print(" ".join(of(i, how) for i, how in enumerate(shape)))
EOF
}
wrk_shape="m d d s l l m m m M" pgbench_shape="m d d s m m m"
# sample_waits (as BEFORE_RUN): what PostgreSQL's active backends wait on during the run, five
# times a second from its second second to its last but one, appended to $work/waits-$wait_key.
# shellcheck disable=SC2154 # wait_key: set for the run by by_turns
sample_waits() {
  (
    sleep 1
    for ((i = 0; i < (duration - 2) * 5; i++)); do
      "${psql_db[@]}" -c "SELECT coalesce(wait_event_type || ':' || wait_event, 'CPU') FROM pg_stat_activity
        WHERE backend_type = 'client backend' AND datname = current_database() AND state = 'active'
          AND pid <> pg_backend_pid()"
      sleep 0.2
    done
  ) >>"$work/waits-$wait_key" 2>/dev/null &
}
# waits_of KEY: the commonest waits of a sampled point, as shares of the samples.
waits_of() {
  sort "$work/waits-$1" 2>/dev/null | uniq -c | sort -rn | head -4 |
    awk -v all="$(wc -l <"$work/waits-$1" 2>/dev/null || echo 0)" '{printf "%s%d%% %s", (NR > 1 ? ", " : ""), $1 * 100 / (all ? all : 1), $2}'
}
# by_turns KEY COMMAND...: the till step without and with a session (COMMAND till, COMMAND
# session), $repeats times by turns, the one that goes first alternating so that a change in the
# machine's other load falls on both alike; result[FLOW,KEY,REPEAT] holds each run, and
# result[FLOW,KEY] their means.
by_turns() {
  local key="$1" flow shape="$wrk_shape" till_runs=() session_runs=() repeat pair
  shift
  if [ "$key" = pg ]; then shape="$pgbench_shape"; fi
  for ((repeat = 1; repeat <= repeats; repeat++)); do
    pair=(till session)
    if ((repeat % 2 == 0)); then pair=(session till); fi
    for flow in "${pair[@]}"; do
      result[$flow,$key,$repeat]="$(wait_key="$flow-$key" BEFORE_RUN=sample_waits "$@" "$flow")"
    done
    till_runs+=("${result[till,$key,$repeat]}")
    session_runs+=("${result[session,$key,$repeat]}")
  done
  result[till,$key]="$(mean_of "$shape" "${till_runs[@]}")"
  result[session,$key]="$(mean_of "$shape" "${session_runs[@]}")"
}
till_flows=()
if [ -n "$flows_write" ]; then till_flows+=(order pay step); fi
if [ -n "$flows_session" ]; then till_flows+=(till session); fi
till_at() { till_wrk "$2" "$1"; }
if [ -n "$flows_till" ]; then
  for c in "${write_levels[@]}"; do
    if [ -n "$flows_write" ]; then
      for flow in order pay step; do result[$flow,$c]="$(till_wrk "$flow" "$c")"; done
    fi
    if [ -n "$flows_session" ]; then by_turns "$c" till_at "$c"; fi
  done
  if [ -n "$flows_write" ]; then
    for flow in order pay step; do result[pg_$flow]="$(till_pgbench "$flow")"; done
  fi
  if [ -n "$flows_session" ]; then
    by_turns pg till_pgbench
    result[pg_till]="${result[till,pg]}" result[pg_session]="${result[session,pg]}"
  fi
fi

idle_after="$(idle_busy)"

# ---- the table ----
field() { echo "$1" | awk -v n="$2" '{print $n}'; }
ratio() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); print(f'{a/b:.2f}' if b else '-')" "$1" "$2"; }
row_format='%-36s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s %6s %6s\n'
# row LABEL CONNS RESULT BASE_RPS [RPS_DIVISOR]: one line of the table.
row() {
  local r="$3" rps
  rps="$(python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.0f}')" "$(field "$r" 1)" "${5:-1}")"
  # shellcheck disable=SC2059
  printf "$row_format" "$1" "$2" "$rps" "$(field "$r" 2)" "$(field "$r" 3)" "$(field "$r" 4)" \
    "$(ratio "$rps" "$4")" "$(field "$r" 5)" "$(field "$r" 6)" \
    "$(python3 -c "import sys; print(f'{float(sys.argv[1]) * float(sys.argv[2]):.0f}')" "$(field "$r" 7)" "${5:-1}")" \
    "$(python3 -c "import sys; print(f'{float(sys.argv[1]) * float(sys.argv[2]):.0f}')" "$(field "$r" 8)" "${5:-1}")" \
    "$(field "$r" 9)" \
    "$(python3 -c "import sys; print(f'{float(sys.argv[1]) * float(sys.argv[2]):.1f}')" "$(field "$r" 10)" "${5:-1}")"
}
# shellcheck disable=SC2059
printf "\n$row_format" endpoint conns RPS p50_ms p99_ms errors vs_base RSS_MiB threads server_us pg_us busy% cs/req
if [ -n "$flows_read" ]; then
  for ep in health one list; do
    for c in "${levels[@]}"; do
      case "$ep" in
        health) row "GET /health" "$c" "${result[health,$c]}" "$(field "${result[nginx,$c]}" 1)" ;;
        one) row "GET /products/:id" "$c" "${result[one,$c]}" "$(field "${result[pg_one]}" 1)" ;;
        list) row "GET /products (10)" "$c" "${result[list,$c]}" "$(field "${result[pg_list]}" 1)" ;;
      esac
    done
    last="${levels[${#levels[@]} - 1]}"
    printf '%-36s %6s %9s\n' "" "$last÷${levels[0]}" "$(ratio "$(field "${result[$ep,$last]}" 1)" "$(field "${result[$ep,${levels[0]}]}" 1)")"
  done
  if [ -n "$other_pid" ]; then
    for ep in health one list; do
      for c in "${levels[@]}"; do
        case "$ep" in
          health) row "GET /health $other_label" "$c" "${result[ohealth,$c]}" "$(field "${result[nginx,$c]}" 1)" ;;
          one) row "GET /products/:id $other_label" "$c" "${result[oone,$c]}" "$(field "${result[pg_one]}" 1)" ;;
          list) row "GET /products $other_label" "$c" "${result[olist,$c]}" "$(field "${result[pg_list]}" 1)" ;;
        esac
      done
    done
    for ep in health one list; do
      line="first ÷ other ($level ÷ $other_level${BENCH_OTHER_SERVER:+, this build ÷ the other}), $ep:"
      for c in "${levels[@]}"; do
        line+=" $(ratio "$(field "${result[$ep,$c]}" 1)" "$(field "${result[o$ep,$c]}" 1)") at $c,"
      done
      echo "${line%,}"
    done
  fi
fi
if [ -n "$flows_till" ]; then
  for flow in "${till_flows[@]}"; do
    for c in "${write_levels[@]}"; do
      case "$flow" in
        order) row "POST /orders (3 lines)" "$c" "${result[$flow,$c]}" "$(field "${result[pg_$flow]}" 1)" ;;
        pay) row "POST /payments (paid)" "$c" "${result[$flow,$c]}" "$(field "${result[pg_$flow]}" 1)" ;;
        # Two requests per till step: the step's rate and CPU.
        step) row "till step (both)" "$c" "${result[$flow,$c]}" "$(field "${result[pg_$flow]}" 1)" 2 ;;
        till) row "till step, a till each (both)" "$c" "${result[$flow,$c]}" "$(field "${result[pg_$flow]}" 1)" 2 ;;
        session) row "till step on a session (both)" "$c" "${result[$flow,$c]}" "$(field "${result[pg_$flow]}" 1)" 2 ;;
      esac
    done
  done
fi
pg_row_format='%-36s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s %6s %6s\n'
if [ -n "$flows_read" ]; then
  for c in "${levels[@]}"; do
    r="${result[nginx,$c]}"
    printf '%-36s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s %6s\n' "nginx /health" "$c" "$(field "$r" 1)" \
      "$(field "$r" 2)" "$(field "$r" 3)" "$(field "$r" 4)" "" "" "" "" "" "$(field "$r" 9)"
  done
fi
pg_flows=()
if [ -n "$flows_read" ]; then pg_flows+=(one list); fi
pg_flows+=("${till_flows[@]}")
for ep in "${pg_flows[@]}"; do
  r="${result[pg_$ep]}"
  # shellcheck disable=SC2059
  printf "$pg_row_format" "pgbench $ep" "$pool" "$(field "$r" 1)" "$(field "$r" 2)" \
    "$(field "$r" 3)" "$(field "$r" 4)" "" "" "" "$(field "$r" 6)" "$(field "$r" 5)" "$(field "$r" 7)"
done
# CPU per request against what the database itself needs for the same statements.
cpu_line() {
  local ep="$1" r="$2" pg="$3" divisor="${4:-1}" server_us pg_us
  server_us="$(python3 -c "import sys; print(f'{float(sys.argv[1]) * float(sys.argv[2]):.0f}')" "$(field "$r" 7)" "$divisor")"
  pg_us="$(python3 -c "import sys; print(f'{float(sys.argv[1]) * float(sys.argv[2]):.0f}')" "$(field "$r" 8)" "$divisor")"
  echo "CPU per request, $ep: server $server_us µs, PostgreSQL $pg_us µs" \
    "(server ÷ PostgreSQL $(ratio "$server_us" "$pg_us"); PostgreSQL ÷ its CPU per pgbench transaction" \
    "$(ratio "$pg_us" "$pg"), $pg µs)"
}
if [ -n "$flows_read" ]; then
  for ep in one list; do
    cpu_line "$ep at ${levels[0]} connections" "${result[$ep,${levels[0]}]}" "$(field "${result[pg_$ep]}" 5)"
  done
fi
if [ -n "$flows_till" ]; then
  for flow in "${till_flows[@]}"; do
    divisor=2
    if [ "$flow" = order ] || [ "$flow" = pay ]; then divisor=1; fi
    cpu_line "$flow at ${write_levels[0]} connections" "${result[$flow,${write_levels[0]}]}" \
      "$(field "${result[pg_$flow]}" 5)" "$divisor"
  done
fi
echo
echo "vs_base: server RPS ÷ nginx (health) or ÷ pgbench with the same statements (the rest)"
echo "pgbench rows: the p50 column holds pgbench's average latency, server_us pgbench's own CPU per"
echo "transaction; clients = the server's pool, one pgbench thread per client; busy%: the whole machine"
echo "cs/req: the server's context switches per request (all its threads)"
echo "the machine with the bench idle (its other work): busy $idle_before before the runs, $idle_after after"
echo "till step: RPS, server_us and pg_us per step (an order and its payment), latencies per request"
# statements FILE: the statements of a pgbench script (its \set lines left out).
statements() { grep -vc '^[\]' "$1"; }
if [ -n "$flows_read" ]; then
  echo "server RSS (MiB) after each connection count, repeat by repeat:${rss_by_repeat% |}"
  echo "fresh client's /health with 1,000 idle connections open: ${idle_1k} ms; with 10,000: ${idle_10k} ms"
  echo "statements per request: $(statements "$work/one.pgbench") (one product), $(statements "$work/list.pgbench") (list)"
fi
if [ -n "$flows_till" ]; then
  echo "statements per request: $(statements "$work/order.pgbench") (order), $(statements "$work/pay.pgbench") (payment)," \
    "$(statements "$work/step.pgbench") (till step); $outlets outlets"
fi
if [ -n "$flows_session" ]; then
  echo "on a session: $(statements "$work/session_order.pgbench") (order), $(statements "$work/session_pay.pgbench") (payment" \
    "naming it), $(statements "$work/session_pay_own.pgbench") (payment naming none: its order's)," \
    "$(statements "$work/session.pgbench") (till step; $(statements "$work/till.pgbench") without)"
  echo "a till each: connection (or pgbench client) i sells in outlet i mod $outlets, on session i or on none"
  echo
  echo "till step on a session ÷ without (by turns, $repeats pair(s) each; rate, and CPU per step of the server + PostgreSQL):"
  # per_step RESULT: the server's and PostgreSQL's CPU per step (pgbench: PostgreSQL's alone).
  per_step() {
    if [ "$2" = pg ]; then field "$1" 5; else echo $((2 * ($(field "$1" 7) + $(field "$1" 8)))); fi
  }
  for key in "${write_levels[@]}" pg; do
    line="  $key connections:"
    if [ "$key" = pg ]; then line="  pgbench ($pool clients):"; fi
    line+=" $(ratio "$(field "${result[session,$key]}" 1)" "$(field "${result[till,$key]}" 1)") of the mean rates, pairs"
    pairs=()
    for ((repeat = 1; repeat <= repeats; repeat++)); do
      pairs+=("$(ratio "$(field "${result[session,$key,$repeat]}" 1)" "$(field "${result[till,$key,$repeat]}" 1)")")
    done
    # The median pair: a burst of the machine's other load that falls on two runs in a row
    # moves the means but not the median.
    line+=" ${pairs[*]} (median $(python3 -c 'import statistics, sys
r = [float(x) for x in sys.argv[1:] if x != "-"]
print(f"{statistics.median(r):.2f}" if r else "-")' "${pairs[@]}"))"
    line+="; CPU $(per_step "${result[session,$key]}" "$key") ÷ $(per_step "${result[till,$key]}" "$key") µs ="
    echo "$line $(ratio "$(per_step "${result[session,$key]}" "$key")" "$(per_step "${result[till,$key]}" "$key")")"
  done
  echo "PostgreSQL's active backends, sampled during the runs (CPU: running, else what they wait on):"
  for key in "${write_levels[@]}" pg; do
    label="$key connections"
    if [ "$key" = pg ]; then label="pgbench"; fi
    echo "  $label: without $(waits_of "till-$key"); on a session $(waits_of "session-$key")"
  done
  if ((repeats > 1)); then
    # shellcheck disable=SC2059
    printf "\n$row_format" "run by run" conns RPS p50_ms p99_ms errors vs_base RSS_MiB threads server_us pg_us busy% cs/req
    for c in "${write_levels[@]}"; do
      for ((repeat = 1; repeat <= repeats; repeat++)); do
        row "till step, a till each #$repeat" "$c" "${result[till,$c,$repeat]}" "$(field "${result[pg_till]}" 1)" 2
        row "till step on a session #$repeat" "$c" "${result[session,$c,$repeat]}" "$(field "${result[pg_session]}" 1)" 2
      done
    done
    for ((repeat = 1; repeat <= repeats; repeat++)); do
      for flow in till session; do
        r="${result[$flow,pg,$repeat]}"
        # shellcheck disable=SC2059
        printf "$pg_row_format" "pgbench $flow #$repeat" "$pool" "$(field "$r" 1)" "$(field "$r" 2)" \
          "$(field "$r" 3)" "$(field "$r" 4)" "" "" "" "$(field "$r" 6)" "$(field "$r" 5)" "$(field "$r" 7)"
      done
    done
  fi
fi
