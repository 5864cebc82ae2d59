#!/usr/bin/env bash
# Installs what is missing, builds the application (Release), its command-line program
# (build/bin/pixelmend-cli) and what they load at run time, and starts the application. Tests,
# fuzz entries and benchmarks are built by ./test.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target pm_program pixelmend-cli --parallel "$(nproc)"

exec build/bin/Pixelmend "$@"
