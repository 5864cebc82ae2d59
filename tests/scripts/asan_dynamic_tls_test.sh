#!/usr/bin/env bash
# The sanitizer run's leak check with blocks held only in a loaded library's thread-local variable,
# on the main thread and on workers alive at exit, in the environment the run gives every program
# (scripts/asan-tests.sh --all exports it; this test inherits it): the program ends cleanly, with no
# leak reported and no fatal error of the leak checker, and a block whose reference is dropped is
# still reported, with the function that allocated it. The runtime's own record of dynamic TLS blocks
# misreads their bounds on this glibc, and its tracer then dies at exit ("Tracer caught signal 11").
# Usage: asan_dynamic_tls_test.sh PROGRAM MODULE
set -euo pipefail
program=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[[ " ${ASAN_OPTIONS:-} " == *" detect_leaks=1 "* ]] ||
  fail "run this under scripts/asan-tests.sh --all (ASAN_OPTIONS has no detect_leaks=1: '${ASAN_OPTIONS:-}')"

for round in 1 2 3; do
  code=0
  "$program" "$module" hold >"$work/out" 2>&1 || code=$?
  if ((code != 0)) || grep -q "Sanitizer" "$work/out"; then
    cat "$work/out"
    fail "holding the blocks (round $round) ended with $code"
  fi
done

code=0
"$program" "$module" forget >"$work/out" 2>&1 || code=$?
((code != 0)) || { cat "$work/out"; fail "a dropped block ended with 0"; }
grep -q "Tracer caught signal" "$work/out" && { cat "$work/out"; fail "the leak checker's tracer died"; }
grep -q "Direct leak of 4000 byte(s) in 1 object(s)" "$work/out" ||
  { cat "$work/out"; fail "the dropped block (one, 4000 bytes) is not the leak reported"; }
grep -q "in HoldBlock .*ThreadLocalBlock.cpp" "$work/out" ||
  { cat "$work/out"; fail "the report does not name HoldBlock"; }
grep -q "SUMMARY: AddressSanitizer: 4000 byte(s) leaked in 1 allocation(s)" "$work/out" ||
  { cat "$work/out"; fail "more than the dropped block was reported"; }
echo "the blocks held in dynamic TLS were roots, the dropped one a leak"
