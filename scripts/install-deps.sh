#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev qt6-translations-l10n
  # Qt Charts' CMake package needs the OpenGL module's, which its Debian package leaves out.
  qt6-charts-dev libqt6opengl6-dev
  libsodium-dev fonts-noto-cjk
  # Barcodes on bills and labels; zbarimg decodes them in the tests.
  libzint-dev zbar-tools
  # Barcodes read from the scans of signed receipts, pictures or PDF files.
  libzbar-dev libpoppler-qt6-dev
  libsqlite3-dev libpq-dev postgresql sqlite3
  xvfb xauth poppler-utils
  clang libclang-rt-dev ccache lld
  # The Debian package: dpkg-shlibdeps finds its dependencies, lintian checks it.
  dpkg-dev file lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
