#!/usr/bin/env bash
# Runs every test: starts a throwaway PostgreSQL on loopback for the database tests,
# runs ctest, and stops the server again whatever happens.
set -euo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT/$BUILD"
source "$ROOT/scripts/throwaway-postgres.sh"
ctest --output-on-failure --timeout 900 ${CTEST_ARGS:-}

