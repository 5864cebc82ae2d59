#!/usr/bin/env bash
# Builds one fuzz entry with clang's libFuzzer, AddressSanitizer and UBSan and fuzzes it for the given
# number of seconds (default 60), starting from its seed corpus in the tree. Entries of the foundation
# readers are built in build-fuzz (-DPM_FUZZ=ON, quick); entries whose readers live in the
# application's libraries in build-fuzz-tree (-DPM_FUZZ_TREE=ON, the whole tree instrumented; a
# cold build takes a while). New inputs go to <build>/corpus-<corpus>; crashes, leaks and time-outs
# are written to that build folder as crash-*, leak-* and timeout-* files. A crash input worth
# keeping belongs in the tree's corpus once fixed, so the normal build's regression run replays it.
#   scripts/fuzz-inputs.sh CORPUS [SECONDS [LIBFUZZER-FLAGS...]]   fuzz one entry
#   scripts/fuzz-inputs.sh --build [CORPUS...]                     build entries (all without names)
#   scripts/fuzz-inputs.sh --list                                  the corpora and their entries
# The compiler cache of these builds is its own (PM_FUZZ_CCACHE_DIR); PM_FUZZ_JOBS caps the build's
# parallel jobs (default: all cores); PM_FUZZ_NO_BUILD=1 runs an entry without building it first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# corpus entry build max_len timeout(s)
entries="
json           fuzz_json             fuzz  4096   10
stillimages    fuzz_still_images     fuzz  65536  20
packages       fuzz_packages         fuzz  65536  20
packagelayouts fuzz_package_layouts  fuzz  16384  20
exif           fuzz_exif             fuzz  65536  20
icc            fuzz_icc              fuzz  16384  10
dpi            fuzz_dpi              fuzz  16384  10
modeltails     fuzz_model_tail       fuzz  16384  10
updatedocs     fuzz_update_documents tree  16384  10
media          fuzz_media            tree  65536  20
nalus          fuzz_nalus            tree  4096   10
pluginitems    fuzz_plugin_items     tree  8192   10
probes         fuzz_probe_output     tree  8192   10
textstyles     fuzz_text_styles      tree  16384  10
cube           fuzz_cube             tree  65536  20
lutfiles       fuzz_lut_files        tree  65536  20
rawcache       fuzz_raw_cache        tree  16384  10
effectpresets  fuzz_effect_presets   tree  16384  10
catalogue      fuzz_catalogue        tree  16384  10
httpanswers    fuzz_http_answers     tree  16384  90
"
# The network entry waits up to a minute for a request that hangs before it reports one itself, so
# its libFuzzer time-out lies above that.

lookup() {
  awk -v c="$1" '$1 == c { print; found = 1 } END { exit !found }' <<<"$entries"
}

usage() {
  echo "usage: $0 CORPUS [SECONDS [LIBFUZZER-FLAGS...]] | --build [CORPUS...] | --list" >&2
  echo "corpora: $(awk 'NF { printf "%s ", $1 }' <<<"$entries")" >&2
  exit 2
}

export CCACHE_DIR="${PM_FUZZ_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache-fuzz}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=${PM_FUZZ_JOBS:-$(nproc)}

# Configured once; later runs leave it to the build to reconfigure when a CMake file changed, so
# that several entries can be fuzzed side by side from one build folder.
configure() {
  [[ -f "$(folder_of "$1")/build.ninja" ]] && return
  case "$1" in
    fuzz) CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ=ON >/dev/null ;;
    tree) CC=clang CXX=clang++ cmake -S . -B build-fuzz-tree -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ_TREE=ON >/dev/null ;;
  esac
}

folder_of() { [[ $1 == fuzz ]] && echo build-fuzz || echo build-fuzz-tree; }

case "${1:-}" in
  ""|-h|--help) usage ;;
  --list)
    awk 'NF { printf "%-15s %-22s %s\n", $1, $2, ($3 == "fuzz" ? "build-fuzz" : "build-fuzz-tree") }' <<<"$entries"
    exit 0 ;;
  --build)
    shift
    names=("$@")
    if [[ ${#names[@]} -eq 0 ]]; then mapfile -t names < <(awk 'NF { print $1 }' <<<"$entries"); fi
    declare -A targets=()
    for name in "${names[@]}"; do
      read -r _ entry build _ _ < <(lookup "$name") || usage
      targets[$build]+=" ${entry}_libfuzzer"
    done
    for build in "${!targets[@]}"; do
      configure "$build"
      # shellcheck disable=SC2086
      cmake --build "$(folder_of "$build")" --parallel "$jobs" --target ${targets[$build]}
    done
    exit 0 ;;
esac

read -r corpus entry build max_len timeout < <(lookup "$1") || usage
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
folder=$(folder_of "$build")
# PM_FUZZ_NO_BUILD=1 fuzzes the entry as last built (while a build of the same folder goes on).
if [[ -z "${PM_FUZZ_NO_BUILD:-}" ]]; then
  configure "$build"
  cmake --build "$folder" --parallel "$jobs" --target "${entry}_libfuzzer"
fi

here=$PWD
mkdir -p "$folder/corpus-$corpus"
# Every undefined-behaviour report stops the run, except the suppressed ones of third-party headers.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/tests/fuzz/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
# Leaks are looked for while fuzzing; third-party libraries' own are suppressed as in the sanitizer
# test run.
export LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt print_suppressions=0 ${LSAN_OPTIONS:-}"
# Every input makes and removes scratch files; on tmpfs that is cheap. libFuzzer ends without running
# destructors, so the scratch files go with this folder.
scratch_root=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_root=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_root/pm-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# The Qt-based entries need no display.
export QT_QPA_PLATFORM=offscreen
cd "$folder"
"./bin/${entry}_libfuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "corpus-$corpus" "../tests/fuzz/corpus/$corpus"
