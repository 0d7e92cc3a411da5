#!/usr/bin/env bash
# Runs the grid, search, dispatch and registration window benchmarks on SQLite and on a
# throwaway PostgreSQL, for the row counts given (default 100,000 and 1,000,000), then the
# vehicle statistics over a fleet of 2,000, the statistics queries and windows over ten years
# of business (STATISTICS_ROWS waybills, default 1,000,000), then randomised business days
# from many workstations at once; the SQLite files are kept in /tmp.
set -euo pipefail
BUILD=${BUILD:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/throwaway-postgres.sh"
for n in "${@:-100000 1000000}"; do
  "$ROOT/$BUILD/bench/bench_waybill_grid" --rows $n
  "$ROOT/$BUILD/bench/bench_search" --rows $n
  "$ROOT/$BUILD/bench/bench_dispatch" --rows $n
  "$ROOT/$BUILD/bench/bench_registration" --rows $n
done
"$ROOT/$BUILD/bench/bench_vehicle_statistics" --rows 2000
"$ROOT/$BUILD/bench/bench_statistics" --rows "${STATISTICS_ROWS:-1000000}"
"$ROOT/$BUILD/bench/bench_business_days" --workstations 24 --steps 600
