#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan (its own compiler cache)
# and runs the tests with leak checking on; any memory error, leak, undefined behaviour or failed test
# fails the script.
#   scripts/asan-tests.sh         the libraries that read outside input (packages, JSON and the
#                                 settings store, image readers and writers, EXIF, ICC and DPI) with
#                                 their test programs and fuzz corpora; ./test.sh runs this
#   scripts/asan-tests.sh --all   every target, every CTest test (under Xvfb without a display);
#                                 run it after a change to memory handling, GL or threads
# Leaks of third-party code are suppressed in scripts/lsan-suppressions.txt, one line each with why;
# nothing of ours belongs there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=subset
case "${1:-}" in
  "") ;;
  --all) mode=all ;;
  *) echo "usage: $0 [--all]" >&2; exit 2 ;;
esac

jobs=$(nproc)
# Instrumented objects never match the normal build's, so they would only crowd its cache out.
export CCACHE_DIR="${PM_ASAN_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache-asan}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_ASAN=ON >/dev/null

here=$PWD
# Without a session bus address libdbus forks to autolaunch one (Qt's accessibility bridge asks for
# the bus when a window opens); in a process with other threads that child can deadlock in the
# sanitizer's allocator before it execs, and the window never opens. Tests need no session bus.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/pixelmend-tests-bus}"
# intercept_tls_get_addr=0: the runtime's record of each thread's dynamic TLS blocks (a library loaded
# with dlopen that has thread-local variables) guesses a block's bounds with a header of glibc 2.19,
# which glibc 2.36 no longer writes: a block that lands 16 bytes into a page is taken for one, and the
# allocator's own chunk header before it is read as a start near 0 and a size of about 4 GiB. The leak
# check at exit then scans that range and its tracer dies on the first unmapped page ("Tracer caught
# signal 11"), whatever the program did (pixelmend-cli on GnuTLS's block, under OpenCV's codecs, about
# one run in three of a case that runs it five times). Without the record the blocks are still roots:
# glibc allocates them in __tls_get_addr, which the runtime's built-in suppression names, and a
# suppressed block is scanned; a block they drop is still reported (CTest scripts_asan_dynamic_tls,
# decision 420).
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 detect_stack_use_after_return=1 check_initialization_order=1 strict_init_order=1 intercept_tls_get_addr=0 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$here/tests/fuzz/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"

if [[ $mode == all ]]; then
  cmake --build build-asan --parallel "$jobs"
  cd build-asan
  # The engine plug-ins are unloaded after each use, and ONNX Runtime with them: its static
  # allocations would then count as leaks, reported without names to suppress them by. Loaded
  # before everything, it stays for the whole process (a program that does not use it is not
  # changed by it, and ASan's own library still comes first in what the programs link).
  export LD_PRELOAD="$here/build-asan/bin/libonnxruntime.so.1${LD_PRELOAD:+ $LD_PRELOAD}"
  # Mesa's drivers go the same way: EGL and GLX unload the GL driver with the last display, the
  # Vulkan loader each driver with its instance. What a driver keeps for the process's life (the
  # CPU's L3 cache masks it reads once per loaded copy) is then reported as a leak of frames in no
  # module, and every test that made a context or an instance fails on it. Preloaded, they stay
  # until exit. The driver folders are asked of the system, and a missing driver is skipped.
  drivers=()
  # The ELF class and machine of a file: a library of another architecture (a 32-bit copy in the
  # loader's cache) is left out.
  elf_kind() { od -An -tx1 -j4 -N1 "$1"; od -An -tx1 -j18 -N2 "$1"; }
  kind=$(elf_kind "$here/build-asan/bin/Pixelmend")
  # Adds the first of the named files that exists and is of the programs' kind.
  add_driver() {
    local file
    for file in "$@"; do
      if [[ -f "$file" && "$(elf_kind "$file")" == "$kind" ]]; then
        drivers+=("$file")
        return
      fi
    done
  }
  ldconfig_cmd=$(command -v ldconfig || echo /sbin/ldconfig)
  cached() { "$ldconfig_cmd" -p | sed -n "s/^\t${1//./\\.} (.*) => //p"; }
  # Every DRI driver of a Mesa build is one file under many names (the loader knows a file it has by
  # its device and inode), so the software one, beside Mesa's EGL, stands for whichever a screen picks.
  mapfile -t found < <(cached libEGL_mesa.so.0)
  add_driver "${found[@]/%libEGL_mesa.so.0/dri/swrast_dri.so}"
  # Mesa's Vulkan drivers, as the loader's manifests name them (other vendors' are left alone).
  for manifest in /etc/vulkan/icd.d/*.json /usr/local/share/vulkan/icd.d/*.json \
                  /usr/share/vulkan/icd.d/*.json; do
    [[ -f "$manifest" ]] || continue
    library=$(sed -n 's/.*"library_path" *: *"\([^"]*\)".*/\1/p' "$manifest")
    [[ "${library##*/}" == libvulkan_*.so* ]] || continue
    if [[ "$library" == */* ]]; then
      add_driver "$library"
    else
      mapfile -t found < <(cached "$library")
      add_driver "${found[@]}"
    fi
  done
  if ((${#drivers[@]})); then export LD_PRELOAD="$LD_PRELOAD ${drivers[*]}"; fi
  export ASAN_OPTIONS="verify_asan_link_order=0 $ASAN_OPTIONS"
  # Instrumented programs run a few times slower than the normal build's. A suite run in one
  # process gets that limit for each of its cases (cmake/GTestSuites.cmake).
  export PM_TEST_CASE_TIMEOUT=2700
  ctest_cmd=(ctest --output-on-failure --timeout 2700 --parallel "$jobs")
  if [[ -n "${DISPLAY:-}" ]]; then
    "${ctest_cmd[@]}"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "${ctest_cmd[@]}"
  fi
  exit
fi

# Test programs: one a line, so additions from different changes merge cleanly. Later decoders,
# downloads and model loaders join with their test program and fuzz entry.
# The decoders' own test programs link the media model, the GL layer and the plug-in host, which
# would triple this build: their readers run here through the decoding fuzz entry, and the programs
# under --all.
programs=(
  test_utils
  test_utils_lzma
  test_ImageOutput
  test_exif_module
)
# Fuzz entries and the corpus each replays (tests/fuzz/corpus/<folder>).
fuzzers=(
  "fuzz_json_foundation json"
  "fuzz_packages packages"
  "fuzz_package_layouts packagelayouts"
  "fuzz_still_image_decoding stillimages"
  "fuzz_exif exif"
  "fuzz_icc icc"
  "fuzz_dpi dpi"
  "fuzz_model_tail modeltails"
)
# The ".cube" reader's entry links the LUT effect and with it the effect libraries and the GL layer,
# which would more than double this build: it runs under --all and in the normal CTest run.
targets=("${programs[@]}")
for entry in "${fuzzers[@]}"; do targets+=("${entry%% *}"); done
cmake --build build-asan --parallel "$jobs" --target "${targets[@]}"

failed=0
run_one() {
  local name=$1; shift
  local log="build-asan/tests/$name.asan.log"
  if "$@" >"$log" 2>&1; then
    tail -n 1 "$log"
    return 0
  fi
  cat "$log"
  echo "asan-tests: $name failed (log: $log)" >&2
  failed=1
}
for program in "${programs[@]}"; do
  run_one "$program" "build-asan/tests/$program" --gtest_brief=1
done
for entry in "${fuzzers[@]}"; do
  run_one "${entry%% *}" "build-asan/tests/${entry%% *}" "tests/fuzz/corpus/${entry#* }"
done
exit "$failed"
