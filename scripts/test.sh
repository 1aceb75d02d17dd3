#!/usr/bin/env bash
# Builds Gleanor and runs every test, headless; makes the Debian package and checks that it
# installs; builds the libraries' and the command line's tests into ./build-tsan and runs them
# under ThreadSanitizer; then, where clang++ can build libFuzzer targets, builds the fuzz targets
# into ./build-fuzz and gives each a short run from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"

bash scripts/package-check.sh build

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
ctest --preset tsan -j"$(nproc)"

fuzzer_supported() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe
    probe=$(mktemp -d)
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
        >"$probe/probe.cpp"
    local status=0
    clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || status=1
    rm -rf "$probe"
    return $status
}

if fuzzer_supported; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j"$(nproc)"
    ctest --preset fuzz -j"$(nproc)"
else
    echo "clang++ with libFuzzer not found: fuzz targets not built"
fi
