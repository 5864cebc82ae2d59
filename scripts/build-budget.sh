#!/usr/bin/env bash
# Measures what CI pays on a new two-core machine: a clean clone of the committed tree, an empty
# compiler cache, then configure, build, the ThreadSanitizer and AddressSanitizer runs and the tests,
# each pinned to two cores. Prints each phase's time, the total, the build's time by kind of step
# (compile, link, ...) and its ten slowest translation units and links.
# Debian packages already installed are not fetched again, so "packages" counts only the ONNX Runtime
# layout of the clone; on a new machine CI also pays the apt installs.
#   scripts/build-budget.sh [CORES]      CORES defaults to "0,1"
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cores=${1:-0,1}
jobs=$(tr ',' '\n' <<<"$cores" | wc -l)

work=$(mktemp -d /tmp/pm-budget.XXXXXX)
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
echo "cold run on cores $cores (-j$jobs), tree: $(git ls-files | wc -l) files, $(git ls-files '*.cpp' '*.h' | xargs cat | wc -l) lines of C++"
phase packages "${pin[@]}" ./scripts/install-deps.sh
phase configure "${pin[@]}" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
phase build "${pin[@]}" cmake --build build --parallel "$jobs"
phase tsan "${pin[@]}" ./scripts/tsan-tests.sh
phase asan "${pin[@]}" ./scripts/asan-tests.sh
phase tests "${pin[@]}" bash -c "cd build && xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp -noreset' ctest --timeout 900 --parallel $jobs"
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
