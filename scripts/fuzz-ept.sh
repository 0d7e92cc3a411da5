#!/usr/bin/env bash
# Builds the .ept reader fuzzer with clang (libFuzzer, ASan, UBSan) and runs it for a bounded
# time. Usage: scripts/fuzz-ept.sh [seconds, default 600]. Findings go to fuzz-out/crashes/.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DURATION=${1:-600}
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
OUT=${FUZZ_OUT:-$ROOT/fuzz-out}

LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
# The same cache limit as the main build, whose objects must survive this one; paths
# relative to the checkout, so that a new clone finds the objects of the last one.
CCACHE_MAXSIZE=12G CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 cmake --build "$BUILD" -j2 --target ept_fuzz
mkdir -p "$OUT/corpus" "$OUT/crashes"
cp -n "$ROOT"/fuzz/seeds/*.ept "$OUT/corpus/"

LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp" QT_QPA_PLATFORM=offscreen "$BUILD/ept_fuzz" "$OUT/corpus" \
  -max_total_time="$DURATION" -max_len=8192 -timeout=30 \
  -artifact_prefix="$OUT/crashes/" -print_final_stats=1
