#!/usr/bin/env bash
# Installs what is missing, builds the program, writes a demonstration home (demo-home/) on the first
# run, and starts the program on it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELMORA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target Velmora velmora-demo
home=${VELMORA_HOME:-demo-home}
if [ ! -d "$home/DATA" ]; then
    echo "Writing demonstration data into $home ..."
    "$build/tools/demo/velmora-demo" --home "$home" --years 2 --sheets-per-month 60
fi
exec "$build/src/Velmora" --home "$home" "$@"
