#!/usr/bin/env bash
# Load figures for a running server (scripts/run.sh): requests per second and latency
# percentiles from wrk over loopback, at 64 and 256 keep-alive connections.
#   scripts/bench.sh [BASE_URL] [DURATION]
# With BENCH_TOKEN set, a guarded GET of BENCH_PATH (default /api/v1/users/list) is measured too.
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
