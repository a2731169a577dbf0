#!/usr/bin/env bash
# Load figures for a running server (scripts/run.sh): requests per second and latency
# percentiles from wrk over loopback, at 64 and 256 keep-alive connections.
#   scripts/bench.sh [BASE_URL] [DURATION]
# With BENCH_TOKEN set, a guarded GET of BENCH_PATH (default /api/v1/users/list) is measured too;
# with BENCH_OUTLET, BENCH_PRODUCT and BENCH_METHOD set as well, the till's create-order-then-pay
# flow (scripts/settlement_flow.lua, one connection per thread) at 64 connections; BENCH_SESSIONS
# (open register sessions of the outlet, comma-separated) takes each connection's sales on one.
set -euo pipefail

base="${1:-http://127.0.0.1:8080}"
duration="${2:-10s}"

if ! command -v wrk >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq wrk >/dev/null
fi

run() {
  local connections="$1" url="$2"
  shift 2
  echo "== $url, $connections connections, $duration"
  wrk --latency -t4 -c"$connections" -d"$duration" "$@" "$url" |
    grep -E 'Requests/sec|Latency |  50%|  99%|Non-2xx|errors'
}

run 64 "$base/health"
run 256 "$base/health"
if [ -n "${BENCH_TOKEN:-}" ]; then
  run 64 "$base${BENCH_PATH:-/api/v1/users/list}" -H "Authorization: Bearer $BENCH_TOKEN"
fi
if [ -n "${BENCH_TOKEN:-}" ] && [ -n "${BENCH_OUTLET:-}" ] && [ -n "${BENCH_PRODUCT:-}" ] &&
  [ -n "${BENCH_METHOD:-}" ]; then
  echo "== create order + pay, 64 connections, $duration"
  wrk --latency -t64 -c64 -d"$duration" -s "$(dirname "${BASH_SOURCE[0]}")/settlement_flow.lua" \
    "$base" | grep -E 'Requests/sec|Latency |  50%|  99%|Non-2xx|errors'
fi
