#!/usr/bin/env bash
# Installs what is missing, builds the program, writes a demonstration home (demo-home/) on the first
# run, and starts the program on it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELMORA_BUILD_DIR:-build}
# ccache, where a machine has it, makes rebuilds of a fresh checkout cheap; nothing needs it.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)" --target Velmora velmora-demo
home=${VELMORA_HOME:-demo-home}
if [ ! -d "$home/DATA" ]; then
    echo "Writing demonstration data into $home ..."
    "$build/tools/demo/velmora-demo" --home "$home" --years 2 --sheets-per-month 60
fi
exec "$build/src/Velmora" --home "$home" "$@"
