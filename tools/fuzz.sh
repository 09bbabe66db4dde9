#!/usr/bin/env bash
# Builds a fuzz target with clang and libFuzzer (the engine library instrumented with it) and runs it for a
# bounded time: tools/fuzz.sh [reader|journal] [seconds, default 60]. Findings are written to
# build-fuzz/findings; replay one with the target and the file's path.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-reader}
seconds=${2:-60}
case "$which" in
reader | journal) ;;
*)
    echo "usage: tools/fuzz.sh [reader|journal] [seconds]" >&2
    exit 2
    ;;
esac
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build build-fuzz --parallel 2 --target "dbf_${which}_fuzz" dbf_fuzz_seeds
mkdir -p build-fuzz/corpus build-fuzz/findings
build-fuzz/fuzz/dbf_fuzz_seeds build-fuzz/corpus
build-fuzz/fuzz/"dbf_${which}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus/"$which"
