#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks) in build-deb/ and makes the
# Debian package there: build-deb/velmora_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELMORA_PACKAGE_BUILD_DIR:-build-deb}
# ccache, where a machine has it, makes rebuilds cheap; nothing needs it.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
    "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB)
lintian --fail-on error --display-info --tag-display-limit 0 "$build"/velmora_*.deb
ls "$build"/velmora_*.deb
