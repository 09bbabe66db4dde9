#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the program need.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
    libgl-dev
    libsqlite3-dev sqlite3 zlib1g-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    arj poppler-utils python3 python3-dbfread
    libshp-dev
    clang libclang-rt-14-dev
    fp-compiler fp-units-db
    xvfb xauth x11-apps imagemagick fonts-dejavu-core
    fonts-liberation2 fontconfig
    fonts-noto-mono fonts-urw-base35 poppler-data
    desktop-file-utils appstream x11-utils
    librsvg2-bin lintian
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: installed ${missing[*]}"
