#!/usr/bin/env bash
# The layer check and the libraries' own include folders on a two-library fixture: the fixture as
# it is passes; an include of the higher library from the lower one (in either form), a link from the
# lower library to the higher one, a call of the higher library's function declared by hand (no
# include, no link: only the archives' symbols show it) and a LINK_INTERFACE_MULTIPLICITY each fail
# the check, and the include also fails to compile. Usage: check_layers_test.sh REPOSITORY
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/tests/scripts/layers" "$work/src"

configure() {
  cmake -S "$work/src" -B "$work/build" -G Ninja -DPM_CMAKE_DIR="$repo/cmake" -DPM_LAYERED_INCLUDES=ON "$@" >/dev/null
}
check() {
  python3 "$repo/scripts/check-layers.py" --build "$work/build" --source "$work/src" \
    --layers "$work/src/layers.txt" --symbols >"$work/out" 2>&1
}
expect_fault() {
  if check; then
    echo "FAIL: $1 passed the check"; cat "$work/out"; exit 1
  fi
  if ! grep -qF "$2" "$work/out"; then
    echo "FAIL: $1: no line '$2'"; cat "$work/out"; exit 1
  fi
  echo "ok: $1 caught"
}

configure
cmake --build "$work/build" >/dev/null
check || { echo "FAIL: the clean fixture"; cat "$work/out"; exit 1; }
echo "ok: the clean fixture passes and builds"

# A lower library includes a header of a higher one.
cp "$work/src/low/Low.cpp" "$work/Low.cpp"
printf '#include "high/High.h"\n' >>"$work/src/low/Low.cpp"
expect_fault "an upward include" "include: fx_low (low) uses fx_high, a higher layer (high) (low/Low.cpp includes high/High.h)"
if cmake --build "$work/build" --target fx_low >"$work/build.log" 2>&1; then
  echo "FAIL: the upward include compiled"; exit 1
fi
grep -q "high/High.h: No such file" "$work/build.log" || { echo "FAIL: unexpected build error"; cat "$work/build.log"; exit 1; }
echo "ok: the upward include does not compile"
cp "$work/Low.cpp" "$work/src/low/Low.cpp"

# The same in angle brackets.
printf '#include <high/High.h>\n' >>"$work/src/low/Low.cpp"
expect_fault "an upward include in angle brackets" "include: fx_low (low) uses fx_high, a higher layer (high) (low/Low.cpp includes high/High.h)"
cp "$work/Low.cpp" "$work/src/low/Low.cpp"

# A lower library calls a function of a higher one that it declares itself: no include, no link.
printf 'int HighValue();\nint LowCallsUp() { return HighValue(); }\n' >>"$work/src/low/Low.cpp"
cmake --build "$work/build" >/dev/null
expect_fault "an upward call without include or link" "symbol: fx_low (low) uses _Z9HighValuev of fx_high, a higher layer (high)"
cp "$work/Low.cpp" "$work/src/low/Low.cpp"
cmake --build "$work/build" >/dev/null

# A lower library links a higher one: an upward link and a cycle.
configure -DFX_BAD_LINK=ON
expect_fault "an upward link" "link: fx_low (low) uses fx_high, a higher layer (high)"
expect_fault "a cycle of links" "link: cycle between fx_high, fx_low"
configure -DFX_BAD_LINK=OFF

# A library outside the layer list.
printf 'pm_add_library(fx_stray FOLDER "${CMAKE_CURRENT_SOURCE_DIR}/low")\n' >>"$work/src/CMakeLists.txt"
configure
expect_fault "a library without a layer" "layers: fx_stray has no layer"
sed -i '$d' "$work/src/CMakeLists.txt"

# A setting that lets a cycle link.
printf 'set_property(TARGET fx_low PROPERTY LINK_INTERFACE_MULTIPLICITY 3)\n' >>"$work/src/CMakeLists.txt"
configure
expect_fault "LINK_INTERFACE_MULTIPLICITY" "CMakeLists.txt sets LINK_INTERFACE_MULTIPLICITY"
