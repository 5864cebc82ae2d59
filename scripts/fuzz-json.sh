#!/usr/bin/env bash
# Builds the JSON fuzz entry with clang's libFuzzer, AddressSanitizer and UBSan into build-fuzz and
# fuzzes for the given number of seconds (default 60), starting from the seed corpus in the tree.
# New inputs go to build-fuzz/corpus-json; crashes are written to build-fuzz as crash-* files. A
# crash input worth keeping belongs in tests/fuzz/corpus/json once fixed, so the normal build's
# regression run replays it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"

mkdir -p build-fuzz/corpus-json
# Every undefined-behaviour report stops the run, except the suppressed ones of third-party headers.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
# Each input is written, saved and reloaded as a settings file with fsync; on tmpfs that is cheap.
# libFuzzer ends without running destructors, so the scratch files go with this folder.
scratch_root=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_root=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_root/pm-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
cd build-fuzz
./bin/fuzz_json_libfuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  corpus-json ../tests/fuzz/corpus/json
