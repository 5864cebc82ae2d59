#!/usr/bin/env bash
# Runs one test program with a temporary folder of its own and, with --own-display, an X server of
# its own. CTest runs each GoogleTest suite as one process (cmake/GTestSuites.cmake) with --suite:
# every case then gets a temporary folder of its own below this one (tests/support/casefolder), and
# a run whose every case skipped exits 77, which CTest reports as skipped.
#
# TMPDIR is what GoogleTest's TempDir(), Qt's QDir::tempPath() and std::filesystem's
# temp_directory_path() all read, so a test that names a fixed file in the temporary folder can no
# longer meet another run of the suite there. A test that grabs the root window sees only its own
# windows on its own server, never another test's window passing over its dialog.
set -u

own_display=0
suite=0
while [[ "${1:-}" == --own-display || "${1:-}" == --suite ]]; do
  [[ "$1" == --own-display ]] && own_display=1
  [[ "$1" == --suite ]] && suite=1
  shift
done

parent="${TMPDIR:-/tmp}"
private=$(mktemp -d "$parent/pm-run-XXXXXX") || exit 125
# Open to all with the sticky bit, as /tmp is: tests that drop their privileges work in it too.
chmod 1777 "$private"
xvfb_pid=
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    # The X server can miss a SIGTERM that comes as it goes back to waiting for clients, and then
    # waits for ever, and this launcher with it (seen once in a full run; a second SIGTERM ended
    # it): ask again after a while, then kill it.
    ( sleep 3; kill "$xvfb_pid" 2>/dev/null; sleep 3; kill -KILL "$xvfb_pid" 2>/dev/null ) &
    local watchdog=$!
    wait "$xvfb_pid" 2>/dev/null
    kill "$watchdog" 2>/dev/null
  fi
  rm -rf "$private"
}
trap cleanup EXIT
# CTest ends a test at its time limit with SIGKILL for the whole group on some versions and SIGTERM
# on others: the trap above runs for the latter, the folder is left in the parent otherwise.
trap 'exit 143' TERM INT

export TMPDIR="$private"
unset TEST_TMPDIR

if ((own_display)); then
  # -displayfd: Xvfb picks a free display number and writes it once it accepts connections, so there
  # is no race with another server and no fixed wait. -noreset: a client that leaves (xdotool, a
  # screen grab) would otherwise reset the server under the test's own connection.
  coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp -noreset 2>"$private/xvfb.log"; }
  xvfb_pid=$XVFB_PID
  number=
  if ! read -r -t 60 number <&"${XVFB[0]}" || [[ -z "$number" ]]; then
    echo "run-test.sh: Xvfb did not start:" >&2
    cat "$private/xvfb.log" >&2
    exit 125
  fi
  export DISPLAY=":$number"
  unset XAUTHORITY
fi

if ((!suite)); then
  "$@"
  exit
fi
export PM_TEST_CASE_FOLDERS=1
"$@" --gtest_output="xml:$private/suite.xml"
status=$?
# GoogleTest's report: <testsuite name=... tests="N" failures="0" disabled="0" skipped="N" ...>.
if ((status == 0)) && [[ -f "$private/suite.xml" ]]; then
  counts=$(grep -m1 -o '<testsuite name="[^"]*" tests="[0-9]*" failures="0" disabled="[0-9]*" skipped="[0-9]*"' "$private/suite.xml")
  ran=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$counts")
  skipped=$(sed -n 's/.* skipped="\([0-9]*\)".*/\1/p' <<<"$counts")
  if [[ -n "$ran" && "$ran" != 0 && "$ran" == "$skipped" ]]; then
    exit 77
  fi
fi
exit "$status"
