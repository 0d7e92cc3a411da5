#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and starts the unpacked program
# there, without a display and with a temporary HOME, to show that it finds its shared files
# (and fails when one is missing); then lintian must report no errors.
# Usage: scripts/check-package.sh [build folder]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$ROOT" && cd "${1:-build}" && pwd)

rm -f "$BUILD"/muyan-freight_*.deb
cmake --build "$BUILD" --target package
DEB=$(ls "$BUILD"/muyan-freight_*.deb)

WORK=$(mktemp -d /tmp/freight-package.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
dpkg-deb -x "$DEB" "$WORK/root"
mkdir "$WORK/home"
unpacked() {
  env -i PATH=/usr/bin:/bin HOME="$WORK/home" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    "$WORK/root/usr/bin/$1" "${@:2}"
}

echo "== $(basename "$DEB")"
dpkg-deb --field "$DEB" Depends
unpacked freight --version
unpacked freight-check --version
unpacked freight --check-installation
# The probe can fail: without the templates it must say so.
mv "$WORK/root/usr/share/muyan-freight/report" "$WORK/report"
if unpacked freight --check-installation; then
  echo "the installation check passed without the templates" >&2
  exit 1
fi
mv "$WORK/report" "$WORK/root/usr/share/muyan-freight/report"
[ -z "$(ls -A "$WORK/home")" ] || { echo "the checks wrote into HOME:" >&2; ls -A "$WORK/home" >&2; exit 1; }

lintian --fail-on error "$DEB"
