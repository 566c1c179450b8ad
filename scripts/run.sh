#!/usr/bin/env bash
# Sets up the machine, builds Varnel and starts it on its default configuration.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=OFF >/dev/null
cmake --build "$raiz/build" --target varnel
cd "$raiz"
exec "$raiz/build/varnel" "$@"
