#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UBSan and runs every test; then
# builds the libraries and the program in Release with warnings as errors.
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
ctest_cmd=(ctest --output-on-failure -j "$(nproc)" --timeout 600)

# The suite runs in a private network namespace that has only loopback, so no test can reach
# another machine. VARNEL_RED_AISLADA tells the test that proves it.
aislar=()
if unshare -n ip link set lo up 2>/dev/null; then
  aislar=(unshare -n)
elif unshare -rn ip link set lo up 2>/dev/null; then
  aislar=(unshare -rn)
fi
if [ ${#aislar[@]} -gt 0 ]; then
  "${aislar[@]}" env VARNEL_RED_AISLADA=1 bash -c 'ip link set lo up && exec "$@"' _ "${ctest_cmd[@]}"
else
  echo "Aviso: esta máquina no permite un espacio de red privado (unshare -n); las pruebas corren con la red del sistema."
  "${ctest_cmd[@]}"
fi

# Release build without tests: libraries and program, warnings as errors.
cmake -S "$raiz" -B "$raiz/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BENCH=OFF -DVARNEL_WERROR=ON >/dev/null
cmake --build "$raiz/build-release" --target varnel
