#!/usr/bin/env bash
# Measures what a newcomer and CI pay on a new machine: a clean clone of the committed tree and an
# empty compiler cache, everything pinned to the given cores.
#   scripts/build-budget.sh [CORES]       what ./test.sh does: configure, build, the ThreadSanitizer
#                                         and AddressSanitizer runs and the tests; CORES defaults to
#                                         "0,1" (CI's two cores)
#   scripts/build-budget.sh run [CORES]   what ./run.sh does: configure and build the program and what
#                                         it loads, then start it and wait for its first window;
#                                         CORES defaults to every core
#   scripts/build-budget.sh --avx2 [CORES]
#                                         as the first, the tests run on a processor with AVX2 and
#                                         without AVX-512 or VNNI, played on one that has them
#                                         (tests/support/preload/Avx2Only.cpp): ONNX Runtime's kernels
#                                         and the program's choices are those of most users' machines
# Prints each phase's time, the total, the build's time by kind of step (compile, link, ...) and its
# ten slowest translation units and links.
# Debian packages already installed are not fetched again, so "packages" counts only the ONNX Runtime
# layout of the clone; on a new machine the apt installs come on top.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=test
if [[ ${1:-} == run ]]; then
  mode=run
  shift
fi
avx2=no
if [[ $mode == test && ${1:-} == --avx2 ]]; then
  avx2=yes
  shift
fi
if [[ $mode == run ]]; then
  cores=${1:-0-$(($(nproc) - 1))}
else
  cores=${1:-0,1}
fi
jobs=$(taskset -c "$cores" nproc)

work=$(mktemp -d /tmp/pm-budget.XXXXXX)
# mktemp's folder is the owner's alone; the tests that run the command line as the user "nobody"
# need to reach the clone's programs and engines through it, as they do in a checkout.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
git clone -q "$here" "$work/src"
cd "$work/src"
export CCACHE_DIR="$work/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# The sanitizer build keeps a cache of its own; cold here too.
export PM_ASAN_CCACHE_DIR="$work/ccache-asan"

pin=(taskset -c "$cores")
phase() {
  local name=$1; shift
  local start=$SECONDS
  "$@" >"$work/$name.log" 2>&1 || { echo "build-budget: $name failed, see $work/$name.log" >&2; tail -n 30 "$work/$name.log" >&2; trap - EXIT; exit 1; }
  local took=$((SECONDS - start))
  printf '%-10s %4d min %02d s\n' "$name" $((took / 60)) $((took % 60))
  total=$((total + took))
}

total=0
echo "cold $mode run on cores $cores (-j$jobs), tree: $(git ls-files | wc -l) files, $(git ls-files '*.cpp' '*.h' | xargs cat | wc -l) lines of C++"
phase packages "${pin[@]}" ./scripts/install-deps.sh
phase configure "${pin[@]}" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
if [[ $mode == run ]]; then
  phase build "${pin[@]}" cmake --build build --target pm_program --parallel "$jobs"
  # The first start on a fresh data folder: until a window of the program is on the screen.
  cat >"$work/first-window.sh" <<'SCRIPT'
work=$1
PIXELMEND_DATA_DIR="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  build/bin/Pixelmend >"$work/program.log" 2>&1 &
pid=$!
for _ in $(seq 1200); do
  if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
    kill "$pid"; wait "$pid" 2>/dev/null
    exit 0
  fi
  sleep 0.1
done
kill "$pid"
exit 1
SCRIPT
  phase window "${pin[@]}" xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp -noreset' bash "$work/first-window.sh" "$work"
else
  phase layers "${pin[@]}" python3 scripts/check-layers.py --build build
  phase docs "${pin[@]}" python3 scripts/check-doc-paths.py
  phase build "${pin[@]}" cmake --build build --parallel "$jobs"
  phase tsan "${pin[@]}" ./scripts/tsan-tests.sh
  phase asan "${pin[@]}" ./scripts/asan-tests.sh
  masked=()
  if [[ $avx2 == yes ]]; then
    masked=(env "LD_PRELOAD=$PWD/build/tests/libpm_test_avx2_only.so" PM_AVX2_ONLY=1
            "PM_AVX2_ONLY_STATUS=$work/avx2-only-status")
  fi
  # As test.sh runs CTest: twice as many tests as cores.
  phase tests "${pin[@]}" "${masked[@]}" bash -c "cd build && xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp -noreset' ctest --timeout 900 --parallel $((2 * jobs))"
  if [[ $avx2 == yes ]]; then
    # "off" where the kernel cannot fault CPUID: the tests then ran on the processor as it is.
    echo "tests on AVX2 alone: $(cat "$work/avx2-only-status" 2>/dev/null || echo unknown)"
  fi
fi
printf '%-10s %4d min %02d s\n' total $((total / 60)) $((total % 60))

# .ninja_log: start ms, end ms, mtime, output, hash. A step with several outputs is listed once
# for each, so outputs of one step (same start and end) count once.
steps() {
  awk -F'\t' 'NR > 1 && !seen[$1 FS $2 FS $5]++ {
    n = split($4, p, "/"); base = p[n]
    if ($4 ~ /\.o$/) kind = "compile"
    else if ($4 ~ /\.gch$/) kind = "pch"
    else if ($4 ~ /\.a$/) kind = "archive"
    else if ($4 ~ /\.so(\.[0-9]+)*$/ || ($4 ~ /^(bin|tests)\// && base !~ /\./)) kind = "link"
    else kind = "other"
    printf "%s\t%.1f\t%s\n", kind, ($2 - $1) / 1000, $4
  }' build/.ninja_log
}
echo "time in steps (s, summed over parallel steps):"
steps | awk -F'\t' '{ s[$1] += $2; n[$1]++ } END { for (k in s) printf "  %-8s %5d steps %8.1f\n", k, n[k], s[k] }'
echo "slowest translation units (s):"
steps | awk -F'\t' '$1 == "compile" { printf "%7.1f  %s\n", $2, $3 }' | sort -rn | head -n 10
echo "slowest links (s):"
steps | awk -F'\t' '$1 == "link" { printf "%7.1f  %s\n", $2, $3 }' | sort -rn | head -n 10
