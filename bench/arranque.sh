#!/usr/bin/env bash
# The start-up benchmark alone: builds in Release outside the checkout (as bench/run.sh, same
# arguments) and prints its table. Installs nothing.
set -euo pipefail
VARNEL_BENCH_SOLO=bench_arranque exec bash "$(dirname "$0")/run.sh" "$@"
