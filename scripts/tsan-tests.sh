#!/usr/bin/env bash
# Builds the worker-thread foundation and its tests with ThreadSanitizer into build-tsan and runs
# them; any race, deadlock or failed test fails the script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_TSAN=ON >/dev/null
cmake --build build-tsan --parallel "$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
run_one() {
  local program=$1 log="$1.log"
  if "$program" --gtest_brief=1 >"$log" 2>&1; then
    tail -n 3 "$log"
    return 0
  fi
  # Kernels with many bits of mmap randomisation break ThreadSanitizer's memory layout; without
  # address randomisation for this program it runs.
  if grep -q "unexpected memory mapping" "$log" && setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$program" --gtest_brief=1
    return $?
  fi
  cat "$log"
  return 1
}

# One program a line, so additions from different changes merge cleanly.
programs=(
  build-tsan/tests/test_utils_threads
  build-tsan/tests/test_utils_lzma
  build-tsan/tests/test_utils_store
  build-tsan/tests/test_decoder_threads
  build-tsan/tests/test_progress_threads
  build-tsan/tests/test_text_threads
  build-tsan/tests/test_resources_threads
  build-tsan/tests/test_media_threads
  build-tsan/tests/test_media_stage_threads
  build-tsan/tests/test_rowpool_threads
)
for program in "${programs[@]}"; do
  run_one "$program"
done
