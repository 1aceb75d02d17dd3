#!/usr/bin/env bash
# Configures and builds Gleanor into ./build (the programs land at build/gleanor and
# build/gleanor-cli).
#   build.sh [all]   everything: the programs, the tests and the benchmarks (scripts/test.sh)
#   build.sh run     the window alone, without tests or benchmarks (scripts/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
    all)
        bash scripts/deps.sh all
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
            -DGLEANOR_BUILD_GUI=ON -DGLEANOR_BUILD_BENCH=ON >/dev/null
        cmake --build build -j"$(nproc)"
        ;;
    run)
        bash scripts/deps.sh run
        # A new build folder leaves out the tests and benchmarks (and what they need installed);
        # one that scripts/test.sh configured keeps them, but only the window is built here.
        options=(-DGLEANOR_BUILD_GUI=ON)
        if [ ! -f build/CMakeCache.txt ]; then
            options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DGLEANOR_BUILD_BENCH=OFF)
        fi
        cmake -S . -B build "${options[@]}" >/dev/null
        cmake --build build -j"$(nproc)" --target gleanor
        ;;
    *) echo "usage: build.sh [all|run]" >&2; exit 2 ;;
esac
