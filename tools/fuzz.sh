#!/usr/bin/env bash
# Builds the reader fuzz target with clang (the engine library instrumented with it) and runs it for a
# bounded time (seconds, default 60). Findings are written to build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build build-fuzz --parallel 2 --target dbf_reader_fuzz dbf_fuzz_seeds
mkdir -p build-fuzz/corpus build-fuzz/findings
build-fuzz/fuzz/dbf_fuzz_seeds build-fuzz/corpus
build-fuzz/fuzz/dbf_reader_fuzz -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus
