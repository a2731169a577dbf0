#!/usr/bin/env bash
# The log line benchmark (bench/logger/logger_bench.cpp): what the lines of one request cost
# when written into /dev/null, a file and a pipe, by 1 and by 16 threads at once.
#   bench/logger/run.sh [SECONDS]   # per measurement, default 2
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${1:-2}"
cmake --preset release -DKORVEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target logger_bench -j4 >/dev/null
for sink in devnull file pipe; do
  for threads in 1 16; do
    echo "== $sink"
    build/logger_bench "$sink" "$threads" "$seconds"
  done
done 2>&1
