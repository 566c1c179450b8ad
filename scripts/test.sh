#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UBSan and runs every test.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$raiz/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON >/dev/null
cmake --build "$raiz/build-test"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$raiz/tests/support/lsan.supp"
cd "$raiz/build-test"
ctest --output-on-failure -j "$(nproc)" --timeout 600
