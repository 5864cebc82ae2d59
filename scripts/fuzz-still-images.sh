#!/usr/bin/env bash
# Builds the still-image fuzz entry (OpenCV, HEIC and RAW memory decoding) with clang's libFuzzer,
# AddressSanitizer and UBSan into build-fuzz and fuzzes for the given number of seconds (default
# 60), starting from the seed corpus in the tree. New inputs go to build-fuzz/corpus-still-images;
# crashes are written to build-fuzz as crash-* files. A crash input worth keeping belongs in
# tests/fuzz/corpus/stillimages once fixed, so the normal build's regression run replays it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_still_images_libfuzzer

mkdir -p build-fuzz/corpus-still-images
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
# OpenCV, libheif and LibRaw are not built with the sanitizers; their own leaks are not ours.
export ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}"
cd build-fuzz
./bin/fuzz_still_images_libfuzzer -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 corpus-still-images ../tests/fuzz/corpus/stillimages
