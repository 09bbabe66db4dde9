#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks) in build-deb/ and makes the
# Debian package there: build-deb/velmora_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELMORA_PACKAGE_BUILD_DIR:-build-deb}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/velmora_*.deb
