#!/usr/bin/env bash
# The service under load beside what bounds it, in one run on this machine:
#   - GET /health against nginx serving the same JSON;
#   - GET /api/v1/products/:id and GET /api/v1/products (10 per page) against pgbench replaying
#     exactly the statements one such request sends (taken from PostgreSQL's statement log),
#     with as many pgbench clients as the server's pool has connections;
#   - each at 64, 256 and 1024 keep-alive connections (wrk), with the server's resident memory
#     and thread count under that load;
#   - a fresh client's /health while 1,000 (and 10,000, when descriptors allow) idle
#     connections are held open;
#   - the CPU time per request of the server and of PostgreSQL (all its processes), from
#     /proc, beside PostgreSQL's CPU time per pgbench transaction of the same statements.
# It builds the release server, starts its own PostgreSQL cluster, nginx and server on free
# ports, seeds one organization with 1,000 products, and removes everything at exit.
#   bench/run.sh              # 10 s per measurement
#   BENCH_DURATION=30 bench/run.sh
#   BENCH_SERVER=/path/to/korvel-pos bench/run.sh   # another build of the server (no build)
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
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  remove_private_postgres "$pg_dir" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

KORVEL_PG_TEST_MODE=0 start_private_postgres "$pg_dir" "$pg_port"
real_pg_dir="$(_korvel_pg_real_dir "$pg_dir")"
{
  echo "max_connections = 300"
  echo "shared_buffers = 256MB"
  echo "synchronous_commit = off"
  echo "log_line_prefix = '%m [%p] '"
} >>"$real_pg_dir/korvel.conf"
_korvel_as_pg_user "$KORVEL_PG_BIN/pg_ctl" -D "$real_pg_dir" -w -s restart -l "$real_pg_dir/server.log" >/dev/null
apply_schema 127.0.0.1 "$pg_port" postgres korvel_bench
psql_db=(psql -X -q -tA -h 127.0.0.1 -p "$pg_port" -U postgres -d korvel_bench -v ON_ERROR_STOP=1)

# ---- the server ----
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
  log_level: "${BENCH_LOG_LEVEL:-warn}"
EOF
(cd "$work/server" && exec env ENV_MODE=development "$server_bin" \
  >"$work/server.out" 2>"$work/server.err") &
server_pid=$!
if ! wait_for_port "$server_port" 30; then
  korvel_log "the server did not start:"
  cat "$work/server.err" >&2
  exit 1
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
# capture NAME PATH: logs every statement of the server's sessions during one request.
capture() {
  local name="$1" path="$2" log="$real_pg_dir/server.log" from
  curl -sf "$base$path" "${auth[@]}" >/dev/null # prepares the statements on some connection
  from="$(wc -c <"$log")"
  "${psql_db[@]}" -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
  sleep 0.5
  curl -sf "$base$path" "${auth[@]}" >/dev/null
  sleep 0.5
  "${psql_db[@]}" -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
  tail -c +"$((from + 1))" "$log" >"$work/$name.log"
  python3 - "$work/$name.log" "$work/$name.pgbench" "$work/$name.vars" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
entries = re.split(r"\n(?=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ \w+ \[\d+\] )", text)
statements = []  # (sql, {n: value})
for entry in entries:
    m = re.match(r"\S+ \S+ \S+ \[(\d+)\] (LOG|DETAIL):\s+(.*)", entry, re.S)
    if not m:
        continue
    kind, body = m.group(2), m.group(3)
    if kind == "LOG":
        s = re.match(r"(?:statement|execute [^:]*):\s*(.*)", body, re.S)
        if s and "log_statement" not in s.group(1) and "pg_reload_conf" not in s.group(1):
            statements.append([s.group(1).strip(), {}])
    elif kind == "DETAIL" and statements and body.startswith("parameters:"):
        for n, v in re.findall(r"\$(\d+) = ('(?:[^']|'')*'|NULL)", body):
            statements[-1][1][int(n)] = v
if not statements:
    sys.exit("no statement of the request was logged")
script, variables = [], []
for i, (sql, params) in enumerate(statements):
    def var(m):
        n = int(m.group(1))
        name = f"p{i}_{n}"
        value = params.get(n, "NULL")
        if value == "NULL":
            return "NULL"
        variables.append((name, value[1:-1].replace("''", "'")))
        return ":" + name
    line = re.sub(r"\$(\d+)", var, sql)
    script.append(" ".join(line.split()) + ";")
open(sys.argv[2], "w").write("\n".join(script) + "\n")
with open(sys.argv[3], "w") as f:
    for name, value in variables:
        f.write(f"{name}={value}\n")
EOF
}
capture one "$one_path"
capture list "$list_path"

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

# wrk_run CONNECTIONS URL [HEADER...]: prints "rps p50_ms p99_ms errors rss_mib threads
# server_us pg_us" (the last two: CPU per request of the server and of PostgreSQL).
wrk_run() {
  local c="$1" url="$2"
  shift 2
  local threads=$((c < wrk_threads ? c : wrk_threads)) out sample_file="$work/sample"
  local server_before pg_before server_after pg_after
  : >"$sample_file"
  (
    sleep "$((duration / 2))"
    awk '/^VmRSS/ {r=$2} /^Threads/ {t=$2} END {printf "%.1f %d\n", r/1024, t}' \
      "/proc/$server_pid/status" >"$sample_file"
  ) &
  local sampler=$!
  server_before="$(proc_ticks "$server_pid")"
  pg_before="$(pg_ticks)"
  out="$(wrk --latency -t"$threads" -c"$c" -d"${duration}s" --timeout 5s "$@" "$url")"
  server_after="$(proc_ticks "$server_pid")"
  pg_after="$(pg_ticks)"
  wait "$sampler" || true
  python3 - "$out" "$(cat "$sample_file")" "$((server_after - server_before))" \
    "$((pg_after - pg_before))" "$clock_ticks" <<'EOF'
import re, sys
out, sample = sys.argv[1], sys.argv[2]
server_ticks, pg_ticks, hz = (float(x) for x in sys.argv[3:6])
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
print(f"{rps:.0f} {p50:.2f} {p99:.2f} {errors} {sample or '- -'} {us(server_ticks)} {us(pg_ticks)}")
EOF
}

# pgbench_run NAME: prints "tps avg_ms p99_ms errors pg_us" (pg_us: PostgreSQL's CPU per
# transaction). pgbench's per-transaction log is too
# coarse for a median (it records many short transactions as 0 µs), so its average stands in.
pgbench_run() {
  local name="$1" defines=()
  while IFS= read -r line; do defines+=(-D "$line"); done <"$work/$name.vars"
  rm -rf "$work/pgbench-$name" && mkdir "$work/pgbench-$name"
  local out pg_before pg_after
  pg_before="$(pg_ticks)"
  out="$(cd "$work/pgbench-$name" && pgbench -n -M prepared -h 127.0.0.1 -p "$pg_port" -U postgres \
    -c "$pool" -j "$wrk_threads" -T "$duration" -f "$work/$name.pgbench" -l --sampling-rate=0.2 \
    "${defines[@]}" korvel_bench 2>&1)"
  pg_after="$(pg_ticks)"
  cat "$work/pgbench-$name"/pgbench_log.* | awk '{print $3}' | sort -n >"$work/pgbench-$name/lat"
  python3 - "$out" "$work/pgbench-$name/lat" "$((pg_after - pg_before))" "$clock_ticks" <<'EOF'
import re, sys
out = sys.argv[1]
pg_ticks, hz = float(sys.argv[3]), float(sys.argv[4])
done = int(re.search(r"number of transactions actually processed: (\d+)", out).group(1))
lat = [int(x) for x in open(sys.argv[2]) if x.strip()]
tps = float(re.search(r"tps = ([\d.]+)", out).group(1))
avg = float(re.search(r"latency average = ([\d.]+) ms", out).group(1))
failed = re.search(r"number of failed transactions: (\d+)", out)
pct = lambda p: lat[min(len(lat) - 1, int(len(lat) * p))] / 1000 if lat else 0
pg_us = f"{pg_ticks / hz * 1e6 / done:.0f}" if done else "-"
print(f"{tps:.0f} {avg:.2f} {pct(0.99):.2f} {failed.group(1) if failed else 0} {pg_us}")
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
  # BENCH_PROFILE=DIR keeps the recordings there for a closer look (perf report -i DIR/...).
  if [ -d "$BENCH_PROFILE" ]; then
    cp "$work"/perf-*.data "$BENCH_PROFILE"/
    cluster_pids >"$BENCH_PROFILE/cluster-pids"
    cp "$work/pgbench-pids" "$BENCH_PROFILE/"
  fi
  exit 0
fi
declare -A result
for c in "${levels[@]}"; do
  result[health,$c]="$(wrk_run "$c" "$base/health")"
  result[nginx,$c]="$(nginx_pid="" wrk_run "$c" "http://127.0.0.1:$nginx_port/health")"
  result[one,$c]="$(wrk_run "$c" "$base$one_path" "${auth[@]}")"
  result[list,$c]="$(wrk_run "$c" "$base$list_path" "${auth[@]}")"
done
result[pg_one]="$(pgbench_run one)"
result[pg_list]="$(pgbench_run list)"
idle_1k="$(idle_probe 1000)"
idle_10k="$(idle_probe 10000)"

# ---- the table ----
field() { echo "$1" | awk -v n="$2" '{print $n}'; }
ratio() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); print(f'{a/b:.2f}' if b else '-')" "$1" "$2"; }
printf '\n%-22s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s\n' endpoint conns RPS p50_ms p99_ms errors vs_base RSS_MiB threads server_us pg_us
for ep in health one list; do
  for c in "${levels[@]}"; do
    r="${result[$ep,$c]}"
    case "$ep" in
      health) base_rps="$(field "${result[nginx,$c]}" 1)"; label="GET /health" ;;
      one) base_rps="$(field "${result[pg_one]}" 1)"; label="GET /products/:id" ;;
      list) base_rps="$(field "${result[pg_list]}" 1)"; label="GET /products (10)" ;;
    esac
    printf '%-22s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s\n' "$label" "$c" "$(field "$r" 1)" "$(field "$r" 2)" \
      "$(field "$r" 3)" "$(field "$r" 4)" "$(ratio "$(field "$r" 1)" "$base_rps")" "$(field "$r" 5)" "$(field "$r" 6)" \
      "$(field "$r" 7)" "$(field "$r" 8)"
  done
  last="${levels[${#levels[@]} - 1]}"
  printf '%-22s %6s %9s\n' "" "$last÷${levels[0]}" "$(ratio "$(field "${result[$ep,$last]}" 1)" "$(field "${result[$ep,${levels[0]}]}" 1)")"
done
for c in "${levels[@]}"; do
  r="${result[nginx,$c]}"
  printf '%-22s %6s %9s %8s %8s %7s\n' "nginx /health" "$c" "$(field "$r" 1)" "$(field "$r" 2)" "$(field "$r" 3)" "$(field "$r" 4)"
done
for ep in one list; do
  r="${result[pg_$ep]}"
  printf '%-22s %6s %9s %8s %8s %7s %9s %8s %8s %10s %7s\n' "pgbench $ep" "$pool" "$(field "$r" 1)" "$(field "$r" 2)" \
    "$(field "$r" 3)" "$(field "$r" 4)" "" "" "" "" "$(field "$r" 5)"
done
# CPU per request against what the database itself needs for the same statements.
for ep in one list; do
  r="${result[$ep,${levels[0]}]}"
  pg="$(field "${result[pg_$ep]}" 5)"
  echo "CPU per request, $ep at ${levels[0]} connections: server $(field "$r" 7) µs, PostgreSQL $(field "$r" 8) µs" \
    "(server ÷ PostgreSQL $(ratio "$(field "$r" 7)" "$(field "$r" 8)"); PostgreSQL ÷ its CPU per pgbench transaction" \
    "$(ratio "$(field "$r" 8)" "$pg"), $pg µs)"
done
echo
echo "vs_base: server RPS ÷ nginx (health) or ÷ pgbench with the same statements (products)"
echo "pgbench rows: the p50 column holds pgbench's average latency; clients = the server's pool"
echo "fresh client's /health with 1,000 idle connections open: ${idle_1k} ms; with 10,000: ${idle_10k} ms"
echo "statements per request: $(wc -l <"$work/one.pgbench") (one product), $(wc -l <"$work/list.pgbench") (list)"
