#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that need a display run under Xvfb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

./scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
# Before CTest, whose summary must stay the last lines of the output.
./scripts/tsan-tests.sh

cd build
ctest_cmd=(ctest --output-on-failure --timeout 900 --parallel "$jobs")
if [[ -n "${DISPLAY:-}" ]]; then
  "${ctest_cmd[@]}"
else
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "${ctest_cmd[@]}"
fi
