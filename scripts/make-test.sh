#!/usr/bin/env bash
# `make test`: installs, configures, builds, checks the Debian package, runs every test and a short fuzz run of the
# template reader, printing the wall time of each phase at the end, also when one fails.
# Usage: scripts/make-test.sh [build folder]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
JOBS=${JOBS:-$(nproc)}

declare -a NAMES=() SECONDS_TAKEN=()
report() {
  local status=$?
  echo
  echo "== wall time per phase =="
  for i in "${!NAMES[@]}"; do
    printf '  %-10s %4d min %02d s\n' "${NAMES[$i]}" $((SECONDS_TAKEN[$i] / 60)) $((SECONDS_TAKEN[$i] % 60))
  done
  exit $status
}
trap report EXIT

phase() {
  local name=$1 start=$SECONDS
  shift
  NAMES+=("$name")
  SECONDS_TAKEN+=(0)
  "$@"
  SECONDS_TAKEN[-1]=$((SECONDS - start))
}

cd "$ROOT"
phase install bash scripts/install-deps.sh
phase configure cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase build cmake --build "$BUILD" -j "$JOBS"
phase package bash scripts/check-package.sh "$BUILD"
phase tests bash scripts/run-tests.sh "$BUILD"
# A short run, so that the fuzz harness cannot rot unseen.
if [ "${FUZZ_SECONDS:-60}" -gt 0 ]; then
  phase fuzz env FUZZ_OUT="$(mktemp -d /tmp/freight-fuzz.XXXXXX)" FUZZ_BUILD="$ROOT/$BUILD-fuzz" \
    bash scripts/fuzz-ept.sh "${FUZZ_SECONDS:-60}"
fi
