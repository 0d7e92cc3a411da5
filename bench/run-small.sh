#!/usr/bin/env bash
# Runs one benchmark at a small size for the tests, so that a change that breaks it fails
# them: in a temporary folder of its own (the benchmarks keep their SQLite files in the
# temporary folder and would otherwise use a file made by an older build).
set -euo pipefail
TMPDIR=$(mktemp -d /tmp/freight-bench-small.XXXXXX)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
"$@"
