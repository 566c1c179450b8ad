#!/usr/bin/env bash
# Builds Varnel in release form and measures the time to its first screen against a data base
# of 100,000 products and 200,000 sales (generated once in the temporary folder).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$raiz/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF >/dev/null
cmake --build "$raiz/build-bench" --target bench_arranque varnel
"$raiz/build-bench/bench/bench_arranque" "$@"
