#!/usr/bin/env bash
# Runs the grid benchmark on 100,000 and 1,000,000 waybills (the data files are kept in /tmp).
set -euo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
for n in 100000 1000000; do
  "$ROOT/$BUILD/bench/bench_waybill_grid" --rows "$n"
done
