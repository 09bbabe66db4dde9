#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The sizes of the generated data sets the benchmarks run on, shared so that their figures compare:
// VELMORA_BENCH_SHEETS sheets a month (250 by default, a busy provider) over the years of
// VELMORA_BENCH_YEARS ("5,20" by default).
namespace benchdata {

inline int sheetsPerMonth() {
    const char* env = std::getenv("VELMORA_BENCH_SHEETS");
    return env ? std::max(1, std::atoi(env)) : 250;
}

inline std::vector<int> sizes() {
    std::vector<int> out = {5, 20};
    if (const char* env = std::getenv("VELMORA_BENCH_YEARS")) {
        int a = 0, b = 0;
        if (std::sscanf(env, "%d,%d", &a, &b) == 2 && a > 0 && b > a)
            out = {a, b};
    }
    return out;
}

} // namespace benchdata
