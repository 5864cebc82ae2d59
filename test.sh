#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that need a display run under Xvfb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

# Each phase's time, so every CI log shows where the time goes.
phase_start=$SECONDS
phase_done() {
  local took=$((SECONDS - phase_start))
  printf 'test.sh: %s took %d min %02d s\n' "$1" $((took / 60)) $((took % 60))
  phase_start=$SECONDS
}

./scripts/install-deps.sh
phase_done "installing packages"
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
phase_done "configuring"
# The libraries form a stack of layers (cmake/layers.txt): no cycle and no upward edge, neither in
# the declared links nor in the includes; the library table of docs/architecture.md is the build's.
python3 scripts/check-layers.py --build build --docs docs/architecture.md
phase_done "the layer check"
# Beside it, and needing no build: the Markdown pages name files and folders the tree has, and each
# library by the folder the table gives it.
python3 scripts/check-doc-paths.py
phase_done "the page path check"
cmake --build build --parallel "$jobs"
phase_done "building"
# The same stack seen in the built archives: every symbol a library uses and another one defines
# comes from a library it links, so a call around the links (a function declared by hand) fails too.
python3 scripts/check-layers.py --build build --symbols
phase_done "the symbol check"
# Before CTest, whose summary must stay the last lines of the output.
./scripts/tsan-tests.sh
phase_done "the ThreadSanitizer run"
./scripts/asan-tests.sh
phase_done "the AddressSanitizer run"

cd build
# The tests need no session bus: without an address libdbus would fork to autolaunch one for every
# window a test opens.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/pixelmend-tests-bus}"
# Twice as many tests as cores: most tests wait more than they compute (windows under Xvfb, child
# processes, downloads from a local server), and with one test a core CTest kept about 1.1 of two
# cores busy. On two cores four at a time took 13 min against 18 with two, for the same processor
# time (docs/performance.md, "Build budget"; decision 531).
ctest_cmd=(ctest --output-on-failure --timeout 900 --parallel "$((2 * jobs))")
if [[ -n "${DISPLAY:-}" ]]; then
  "${ctest_cmd[@]}"
else
  # -noreset: the server would otherwise reset whenever its last client leaves, dropping the
  # connections that parallel tests open at that moment.
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "${ctest_cmd[@]}"
fi
