#!/usr/bin/env bash
# Starts the program from the build folder; without a display it runs under Xvfb.
set -euo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
APP="$ROOT/$BUILD/app/freight"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$APP"
fi
exec "$APP"
