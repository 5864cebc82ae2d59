#!/usr/bin/env bash
# Checks that fetch-onnxruntime.sh lays out the library with its soname link libonnxruntime.so.1,
# both when it lays out a new copy (from a stand-in npm that packs the given library) and when it
# finds a layout made without the link.
#   fetch_onnxruntime_test.sh SCRIPT LIBRARY
set -euo pipefail
script=$1
library=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
check_link() {
  local lib=$1/lib
  [[ -L "$lib/libonnxruntime.so.1" ]] || fail "no link $lib/libonnxruntime.so.1"
  [[ $(readlink "$lib/libonnxruntime.so.1") == libonnxruntime.so ]] || fail "the link does not name libonnxruntime.so"
  # The loader finds the library under its soname.
  /usr/bin/python3 -c "import ctypes,sys; ctypes.CDLL(sys.argv[1])" "$lib/libonnxruntime.so.1" ||
    fail "libonnxruntime.so.1 does not load"
}

# A stand-in npm whose "pack" writes a package like the real one: the linux x64 library and the headers.
mkdir -p "$work/npm/bin" "$work/pkg/package/runtimes/linux-x64/native" "$work/pkg/package/include"
cp "$library" "$work/pkg/package/runtimes/linux-x64/native/libonnxruntime.so"
echo "/* stand-in */" >"$work/pkg/package/include/onnxruntime_c_api.h"
touch "$work/pkg/package/LICENSE" "$work/pkg/package/ThirdPartyNotices.txt"
tar -czf "$work/package.tgz" -C "$work/pkg" package
cat >"$work/npm/bin/npm" <<STUB
#!/usr/bin/env bash
[[ "\$1" == pack ]] || exit 1
cp "$work/package.tgz" ./onnxruntime-package.tgz
STUB
chmod +x "$work/npm/bin/npm"

# A new layout.
PATH="$work/npm/bin:$PATH" PM_ONNXRUNTIME_DEST="$work/fresh" bash "$script" >/dev/null
[[ -f "$work/fresh/lib/libonnxruntime.so" ]] || fail "no library in the new layout"
check_link "$work/fresh"

# A layout made before the link was part of it gets the link; nothing else changes.
mkdir -p "$work/old/lib" "$work/old/include"
cp "$library" "$work/old/lib/libonnxruntime.so"
echo "/* old */" >"$work/old/include/onnxruntime_c_api.h"
PM_ONNXRUNTIME_DEST="$work/old" bash "$script" >/dev/null
check_link "$work/old"
grep -q old "$work/old/include/onnxruntime_c_api.h" || fail "the old layout was replaced"
# Running again is harmless.
PM_ONNXRUNTIME_DEST="$work/old" bash "$script" >/dev/null
check_link "$work/old"
echo "PASS"
