#!/usr/bin/env bash
# Builds one fuzz entry of the file-based readers with clang's libFuzzer, AddressSanitizer and UBSan
# into build-fuzz and fuzzes for the given number of seconds (default 60), starting from its seed
# corpus in the tree. New inputs go to build-fuzz/corpus-<corpus>; crashes are written to build-fuzz
# as crash-* files. A crash input worth keeping belongs in the tree's corpus once fixed, so the
# normal build's regression run replays it.
#   scripts/fuzz-inputs.sh packages|packagelayouts|exif|icc|dpi [SECONDS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

case "${1:-}" in
  packages) entry=fuzz_packages max_len=65536 ;;
  packagelayouts) entry=fuzz_package_layouts max_len=16384 ;;
  exif) entry=fuzz_exif max_len=65536 ;;
  icc) entry=fuzz_icc max_len=16384 ;;
  dpi) entry=fuzz_dpi max_len=16384 ;;
  *) echo "usage: $0 packages|packagelayouts|exif|icc|dpi [SECONDS]" >&2; exit 2 ;;
esac
corpus=$1
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${entry}_libfuzzer"

mkdir -p "build-fuzz/corpus-$corpus"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
# Exiv2, libjpeg, libpng, liblzma and Crypto++ are not built with the sanitizers; leaks are looked
# for by scripts/asan-tests.sh, which replays the corpus with leak checking on.
export ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}"
# Every input makes and removes a scratch folder; on tmpfs that is cheap. libFuzzer ends without
# running destructors, so the scratch files go with this folder.
scratch_root=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_root=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_root/pm-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
cd build-fuzz
"./bin/${entry}_libfuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 "corpus-$corpus" "../tests/fuzz/corpus/$corpus"
