#!/usr/bin/env bash
# The cost of handing in a till's offline sales: POST /api/v1/sync/orders with batches of 100
# sales of 3 lines and one payment each (every sale new, so each is written: its number, order,
# lines, payment, stock change with 3 ledger rows and journal record), one request at a time,
# as a till does after a reconnect. Then each batch once more, every sale already synced.
#   bench/sync/run.sh [SERVER]     SERVER: a korvel-pos binary (default: build/korvel-pos, built
#                                  here with the release preset)
# Settings (environment): BENCH_BATCHES batches sent (default 20, the first not counted),
# BENCH_SALES sales per batch (default 100), BENCH_LINES lines per sale (default 3),
# BENCH_SYNCHRONOUS_COMMIT the cluster's synchronous_commit (default "off", as the other
# benchmarks: fsync on, commits not waited for; "on" waits for each sale's commit to be flushed).
# Prints the time per batch (min, median, p90, max), the sales per second, and the CPU per
# batch of the server and of the whole PostgreSQL cluster.
set -euo pipefail

cd "$(dirname "$0")/../.."
export KORVEL_ROOT="$PWD"
# shellcheck source=scripts/services.sh
source scripts/services.sh

server_bin="${1:+$(realpath "$1")}"
batches="${BENCH_BATCHES:-20}"
sales="${BENCH_SALES:-100}"
lines="${BENCH_LINES:-3}"
synchronous_commit="${BENCH_SYNCHRONOUS_COMMIT:-off}"
pool=50

bash scripts/install-deps.sh
if ! command -v python3 >/dev/null 2>&1; then
  korvel_log "python3 is missing; scripts/install-deps.sh installs it"
  exit 1
fi
if [ -z "$server_bin" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc)" >/dev/null
  server_bin="$KORVEL_ROOT/build/korvel-pos"
fi
export PATH="$PATH:$KORVEL_PG_BIN"

work="$(mktemp -d /tmp/korvel-sync-bench.XXXXXX)"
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

KORVEL_PG_TEST_MODE=0 start_private_postgres "$pg_dir" "$pg_port"
real_pg_dir="$(_korvel_pg_real_dir "$pg_dir")"
{
  echo "max_connections = 300"
  echo "shared_buffers = 256MB"
  echo "synchronous_commit = $synchronous_commit"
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

# ---- seed: one organization with an outlet, an admin, 300 products in stock and a method ----
org_id="$(python3 -c 'import uuid; print(uuid.uuid4())')"
"${psql_db[@]}" <<EOF >/dev/null
CREATE EXTENSION IF NOT EXISTS pgcrypto;
INSERT INTO organizations (id, name, plan_type, created_at, updated_at)
  VALUES ('$org_id', 'Bench', 'basic', now(), now());
INSERT INTO outlets (id, organization_id, name, currency, tax_rate, is_active, created_at,
                     updated_at)
  VALUES (gen_random_uuid(), '$org_id', 'Outlet', 'USD', 0.1, true, now(), now());
INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, is_active,
                   created_at, updated_at)
  SELECT gen_random_uuid(), '$org_id', (SELECT id FROM outlets WHERE organization_id = '$org_id'),
         'Admin', 'admin@bench.example', crypt('bench-password', gen_salt('bf', 10)), 'admin',
         true, now(), now();
INSERT INTO categories (id, organization_id, name, created_at, updated_at)
  VALUES (gen_random_uuid(), '$org_id', 'Drinks', now(), now());
INSERT INTO products (id, organization_id, category_id, name, price, cost, created_at, updated_at)
  SELECT gen_random_uuid(), '$org_id', (SELECT id FROM categories WHERE organization_id = '$org_id'),
         'Product ' || n, 2.5, 1, now(), now() FROM generate_series(1, 300) n;
INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at)
  SELECT gen_random_uuid(), (SELECT id FROM outlets WHERE organization_id = '$org_id'), id,
         1000000, 0, now() FROM products WHERE organization_id = '$org_id';
INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, updated_at)
  VALUES (gen_random_uuid(), '$org_id', 'Cash', 'cash', true, now(), now());
EOF
"${psql_db[@]}" -c "VACUUM ANALYZE" >/dev/null
outlet_id="$("${psql_db[@]}" -c "SELECT id FROM outlets WHERE organization_id = '$org_id'")"
method_id="$("${psql_db[@]}" -c "SELECT id FROM payment_methods WHERE organization_id = '$org_id'")"
"${psql_db[@]}" -c "SELECT id FROM products WHERE organization_id = '$org_id'" >"$work/products"

(cd "$work/server" && exec env ENV_MODE=development "$server_bin" >"$work/server.out" 2>"$work/server.err") &
server_pid=$!
if ! wait_for_port "$server_port" 30; then
  korvel_log "the server did not start:"
  cat "$work/server.err" >&2
  exit 1
fi
pg_master="$(head -1 "$real_pg_dir/postmaster.pid")"

python3 - "$server_port" "$outlet_id" "$method_id" "$work/products" "$batches" "$sales" \
  "$lines" "$server_pid" "$pg_master" "$synchronous_commit" <<'PY'
import http.client, json, os, random, statistics, subprocess, sys, time, uuid
from datetime import datetime, timedelta, timezone

port, outlet, method, products_file = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
batches, sales, lines = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
server_pid, pg_master, commit = int(sys.argv[8]), int(sys.argv[9]), sys.argv[10]
products = [p.strip() for p in open(products_file) if p.strip()]
hz = os.sysconf("SC_CLK_TCK")

def ticks(pid, children=False):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12]) + (int(fields[13]) + int(fields[14]) if children else 0)

def pg_ticks():
    kids = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pg_master)], capture_output=True,
                          text=True).stdout.split()
    total = ticks(pg_master, children=True)
    for kid in kids:
        try:
            total += ticks(int(kid))
        except OSError:
            pass
    return total

conn = http.client.HTTPConnection("127.0.0.1", int(port))
def post(path, body, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    conn.request("POST", path, body=json.dumps(body), headers=headers)
    reply = conn.getresponse()
    return reply.status, json.loads(reply.read())

status, login = post("/api/v1/auth/login",
                     {"email": "admin@bench.example", "password": "bench-password"})
token = login["data"]["token"]
now = datetime.now(timezone.utc)

def batch():
    out = []
    for _ in range(sales):
        items = [{"product_id": random.choice(products), "quantity": random.randint(1, 3),
                  "unit_price": 2.5} for _ in range(lines)]
        subtotal = sum(i["quantity"] * i["unit_price"] for i in items)
        tax = round(subtotal * 0.1, 2)
        at = now - timedelta(seconds=random.randint(60, 86400))
        out.append({"id": str(uuid.uuid4()), "outlet_id": outlet,
                    "occurred_at": at.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z",
                    "offline_receipt_number": "T1-" + str(random.randint(1, 10**6)),
                    "order_type": "takeout", "tax_amount": tax, "items": items,
                    "payments": [{"id": str(uuid.uuid4()), "payment_method_id": method,
                                  "amount": round(subtotal + tax, 2)}]})
    return {"orders": out}

def run(bodies, want):
    times, server, pg = [], 0, 0
    for body in bodies:
        s0, p0 = ticks(server_pid), pg_ticks()
        t0 = time.perf_counter()
        status, reply = post("/api/v1/sync/orders", body, token)
        elapsed = time.perf_counter() - t0
        s1, p1 = ticks(server_pid), pg_ticks()
        if status != 200 or reply["data"][want] != sales:
            sys.exit(f"unexpected reply {status}: {json.dumps(reply)[:400]}")
        times.append(elapsed * 1000)
        server += s1 - s0
        pg += p1 - p0
    return times, server / hz * 1000 / len(bodies), pg / hz * 1000 / len(bodies)

bodies = [batch() for _ in range(batches)]
run(bodies[:1], "created")  # a warm-up batch: statements prepared, caches filled
print(f"{sales} sales x {lines} lines x 1 payment per request, one request at a time, "
      f"synchronous_commit = {commit}")
print("%-16s %8s %8s %8s %8s %9s %13s %9s" % ("batch", "min ms", "p50 ms", "p90 ms", "max ms",
                                             "sales/s", "server ms", "pg ms"))
for name, sent, want in (("new sales", bodies[1:], "created"),
                         ("already synced", bodies[1:], "already_synced")):
    times, server_ms, pg_ms = run(sent, want)
    times.sort()
    p90 = times[min(len(times) - 1, int(len(times) * 0.9))]
    print("%-16s %8.1f %8.1f %8.1f %8.1f %9.0f %13.1f %9.1f" % (
        name, times[0], statistics.median(times), p90, times[-1],
        sales * 1000 / statistics.median(times), server_ms, pg_ms))
PY
