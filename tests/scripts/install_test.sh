#!/usr/bin/env bash
# The installed program and its Debian package, from a built tree: `cmake --install` into a DESTDIR
# gives a desktop entry and AppStream metadata their validators pass, links in bin/ to the programs
# in lib/pixelmend, an installed pixelmend-cli that enhances a picture with the installed models (read
# back with PIL), and an installed Pixelmend that shows its main window under the test's X server and
# ends normally on SIGTERM; CPack's package depends on Debian's packages only (each one installed
# here, so known to Debian), bundles no Qt, and apt would install it.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
program=
cleanup() {
  [[ -n "$program" ]] && kill -KILL "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/root" cmake --install "$build_dir" --prefix /usr >/dev/null
root="$work/root/usr"
desktop-file-validate "$root/share/applications/io.pixelmend.Pixelmend.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/share/metainfo/io.pixelmend.Pixelmend.metainfo.xml" >/dev/null ||
  fail "AppStream metadata"
[[ -f "$root/share/icons/hicolor/scalable/apps/io.pixelmend.Pixelmend.svg" ]] || fail "icon"
[[ "$(readlink "$root/bin/pixelmend")" == ../lib/pixelmend/Pixelmend ]] || fail "bin/pixelmend link"
[[ "$(readlink "$root/bin/pixelmend-cli")" == ../lib/pixelmend/pixelmend-cli ]] || fail "bin/pixelmend-cli link"

# The CLI through its link, from another folder, with a home of its own. The home is also the
# programs' runtime folder, which Qt takes only when it is private (0700); else it makes
# $TMPDIR/runtime-$USER, left in /tmp after the test.
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/home"
/usr/bin/python3 -c "
import numpy, sys
from PIL import Image
numpy.random.seed(3)
Image.fromarray((numpy.random.rand(40, 56, 3) * 255).astype('uint8')).save(sys.argv[1])" "$work/run/picture.png"
(cd "$work/run" && HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$root/bin/pixelmend-cli" enhance picture.png \
  -o out --scale 2 --json >events.jsonl) || fail "the installed CLI failed"
/usr/bin/python3 - "$work/run" <<'PY' || fail "the installed CLI's output"
import json, pathlib, sys
from PIL import Image
folder = pathlib.Path(sys.argv[1])
events = [json.loads(line) for line in (folder / "events.jsonl").read_text().splitlines()]
done = [e for e in events if e["event"] == "done"]
assert len(done) == 1, events
with Image.open(done[0]["output"]) as picture:
    assert picture.size == (112, 80), picture.size
PY

# The window program through its link.
if [[ -n "${DISPLAY:-}" ]]; then
  data="$work/data"
  mkdir -p "$data"
  cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1 | sed 's/[[:space:]]*$//')
  # The adapters as this machine's start-up records them, so no hardware dialog comes first.
  /usr/bin/python3 -c "import json, sys; json.dump({'HardwareList': [sys.argv[2]] if sys.argv[2] else []}, open(sys.argv[1], 'w'))" \
    "$data/config.json" "$cpu"
  PIXELMEND_DATA_DIR="$data" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/share" XDG_RUNTIME_DIR="$work/home" \
    PIXELMEND_UPGRADE_INFO_URL="file://$work/no-upgrade-info.json" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pixelmend-tests-bus "$root/bin/pixelmend" &
  program=$!
  shown=
  for _ in $(seq 1 300); do
    for window in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
      # The splash closes as the main window opens: a window listed a moment ago may be gone
      # (xdotool then fails with BadWindow), which is no fault of the program.
      width=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n 's/^WIDTH=//p') || continue
      if [[ "${width:-0}" -ge 1000 ]]; then shown=$window; fi
    done
    [[ -n "$shown" ]] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
  done
  [[ -n "$shown" ]] || fail "the installed program showed no main window"
  kill -TERM "$program"
  status=0
  wait "$program" || status=$?
  program=
  [[ $status -eq 0 ]] || fail "the installed program ended with $status"
fi

# The package, its contents not compressed: what is checked below (its dependencies, no Qt inside,
# apt's answer) does not depend on that, and gzip took half of CPack's time.
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=none >/dev/null
deb=$(ls "$work"/package/pixelmend_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name=$(echo "$item" | sed 's/(.*//; s/|.*//' | tr -d ' ')
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
    fail "dependency $name is not a Debian package installed here"
done
if dpkg-deb -c "$deb" | grep -q 'libQt6'; then fail "the package bundles Qt"; fi
apt-get install -s "$deb" >/dev/null || fail "apt would not install the package"
echo "install and package checks passed"
