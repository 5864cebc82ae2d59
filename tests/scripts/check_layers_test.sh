#!/usr/bin/env bash
# The layer check and the libraries' own include folders on a two-library fixture: the fixture as
# it is passes; an include of the higher library from the lower one (in either form), a link from the
# lower library to the higher one, a call of the higher library's function declared by hand (no
# include, no link: only the archives' symbols show it) and a LINK_INTERFACE_MULTIPLICITY each fail
# the check, and the include also fails to compile. So do an include of another library's private
# header (from a library or a program, in either form), a public header that includes a private one,
# and a public list that names a header in a private/ folder or no header at all; a header made
# public by its line in the list builds. A file of a folder the application-object rule covers that
# names the object fails unless the rule lists it (so does one of a rule's second folder), and a
# listed file that no longer does fails. A library's file outside its folder, a folder that makes
# two libraries, a library's folder inside another's, a file in the folder of a library inside its
# own and a library outside the folder of its layer fail too.
# Usage: check_layers_test.sh REPOSITORY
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

# Every library in a folder of its own, where its CMakeLists.txt is. A library inside another's
# folder, in a folder of its own, passes; a file of another folder, a second library made in one
# folder, and a file in the folder of a library inside the own folder each fail.
high_cmake="$work/src/high/CMakeLists.txt"
cp "$high_cmake" "$work/high-CMakeLists.txt"
cp "$work/src/layers.txt" "$work/layers.txt"
mkdir -p "$work/src/high/inner" "$work/src/shared"
printf 'pm_add_library(fx_inner SOURCES Inner.cpp DEPS fx_low)\n' >"$work/src/high/inner/CMakeLists.txt"
printf 'int InnerValue() { return 2; }\n' >"$work/src/high/inner/Inner.cpp"
printf 'add_subdirectory(inner)\n' >>"$high_cmake"
sed -i 's/^high: fx_high$/high: fx_high fx_inner/' "$work/src/layers.txt"
configure
expect_fault "a library in a folder inside another's" \
  "folder: high/inner of fx_inner lies inside high, the folder of fx_high"

printf 'int SharedValue() { return 3; }\n' >"$work/src/shared/Shared.cpp"
printf 'target_sources(fx_high PRIVATE ../shared/Shared.cpp)\n' >>"$high_cmake"
configure
expect_fault "a library's file outside its folder" "folder: shared/Shared.cpp of fx_high lies outside its folder high"
sed -i '$d' "$high_cmake"

printf 'int StrayValue() { return 4; }\n' >"$work/src/high/inner/Stray.cpp"
printf 'target_sources(fx_high PRIVATE inner/Stray.cpp)\n' >>"$high_cmake"
configure
expect_fault "a file in the folder of a library inside its own" \
  "folder: high/inner/Stray.cpp of fx_high lies in the folder of fx_inner (high/inner)"
sed -i '$d' "$high_cmake"

printf 'pm_add_library(fx_more SOURCES inner/Stray.cpp)\n' >>"$high_cmake"
sed -i 's/^high: fx_high fx_inner$/high: fx_high fx_inner fx_more/' "$work/src/layers.txt"
configure
expect_fault "two libraries made in one folder" "folder: high makes 2 libraries (fx_high, fx_more): give each a folder of its own"
cp "$work/high-CMakeLists.txt" "$high_cmake"
cp "$work/layers.txt" "$work/src/layers.txt"
rm -r "$work/src/high/inner" "$work/src/shared"
configure

# A layer's folder: its libraries' folders lie under it.
printf 'folder: high\n' >"$work/src/layers.txt"
printf 'low: fx_low\nhigh: fx_high\n' >>"$work/src/layers.txt"
expect_fault "a library outside its layer's folder" \
  "folder: fx_low lies in low, outside high, the folder of its layer 'low'"
printf 'folder: low\nlow: fx_low\nfolder: high\nhigh: fx_high\n' >"$work/src/layers.txt"
check || { echo "FAIL: libraries under their layers' folders"; cat "$work/out"; exit 1; }
echo "ok: libraries under their layers' folders pass"
cp "$work/layers.txt" "$work/src/layers.txt"

# A setting that lets a cycle link.
printf 'set_property(TARGET fx_low PROPERTY LINK_INTERFACE_MULTIPLICITY 3)\n' >>"$work/src/CMakeLists.txt"
configure
expect_fault "LINK_INTERFACE_MULTIPLICITY" "CMakeLists.txt sets LINK_INTERFACE_MULTIPLICITY"

sed -i '$d' "$work/src/CMakeLists.txt"
configure

# Private headers: the library's own sources include them, another library or a program cannot.
list="$work/src/cmake/public-headers.txt"
cp "$list" "$work/public-headers.txt"
cp "$work/src/high/High.cpp" "$work/High.cpp"
cp "$work/src/low/Low.h" "$work/Low.h"
cp "$work/src/tool/main.cpp" "$work/main.cpp"
restore() {
  cp "$work/public-headers.txt" "$list"
  cp "$work/High.cpp" "$work/src/high/High.cpp"
  cp "$work/Low.h" "$work/src/low/Low.h"
  cp "$work/main.cpp" "$work/src/tool/main.cpp"
}
expect_private_build_error() {
  if cmake --build "$work/build" >"$work/build.log" 2>&1; then
    echo "FAIL: $1 compiled"; exit 1
  fi
  grep -qF "$2" "$work/build.log" || { echo "FAIL: $1: no clear build error"; cat "$work/build.log"; exit 1; }
  echo "ok: $1 does not compile, and says why"
}
declare_it="is private to fx_low: to include it from another library or a program, add it to cmake/public-headers.txt"
never_public="is private to fx_low: a private/ folder is never public: reach it through a public header of fx_low"

printf '#include "low/LowDetail.h"\n' >>"$work/src/high/High.cpp"
expect_fault "another library's private header" \
  "private: high/High.cpp (library fx_high) includes low/LowDetail.h, private to fx_low (add it to cmake/public-headers.txt to make it public)"
expect_private_build_error "another library's private header" "low/LowDetail.h $declare_it"
restore

printf '#include <low/LowDetail.h>\n' >>"$work/src/high/High.cpp"
expect_fault "another library's private header in angle brackets" \
  "private: high/High.cpp (library fx_high) includes low/LowDetail.h, private to fx_low"
restore

printf '#include "low/private/LowState.h"\n' >>"$work/src/tool/main.cpp"
expect_fault "a program including a header of a private/ folder" \
  "private: tool/main.cpp (program fx_tool) includes low/private/LowState.h, private to fx_low (a private/ folder is never public"
expect_private_build_error "a program including a header of a private/ folder" "low/private/LowState.h $never_public"
# Listing it changes nothing: a private/ folder stays private, and the list is wrong.
printf 'low/private/LowState.h\n' >>"$list"
expect_fault "a private/ folder's header in the public list" \
  "public: cmake/public-headers.txt:4: low/private/LowState.h is in a private/ folder, never public"
expect_private_build_error "a program including a listed header of a private/ folder" "low/private/LowState.h $never_public"
restore

printf '#include "low/LowDetail.h"\n' >>"$work/src/low/Low.h"
expect_fault "a public header including a private one" \
  "public: low/Low.h is public but includes low/LowDetail.h, private to fx_low"
expect_private_build_error "a public header including a private one" "low/LowDetail.h $declare_it"
restore

printf 'low/Gone.h\n' >>"$list"
expect_fault "a public list naming no header" "public: cmake/public-headers.txt:4: low/Gone.h is no header of a static library"
restore

# Declared public, the same include passes the check and builds (the list reconfigures the build).
printf '#include "low/LowDetail.h"\nint HighDetail() { return LowDetailValue(); }\n' >>"$work/src/high/High.cpp"
printf 'low/LowDetail.h\n' >>"$list"
check || { echo "FAIL: a header declared public"; cat "$work/out"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { echo "FAIL: a header declared public does not build"; cat "$work/build.log"; exit 1; }
echo "ok: a header declared public passes and builds"
restore

# The application object: under a folder of the rule a file that names it fails, unless the rule
# lists it among the files not yet converted; a listed file that no longer names it fails (the
# list only shrinks), and so does an unsorted list. Elsewhere, and as part of a longer word, the
# name is free.
rule="$work/src/cmake/app-object.txt"
printf 'name: FxApp\nfolder: high\n' >"$rule"
printf '// FxApp reaches everything from here\n' >>"$work/src/low/Low.h"
printf '// FxAppearance is another word\n' >>"$work/src/high/High.cpp"
check || { echo "FAIL: the name outside the rule's folders"; cat "$work/out"; exit 1; }
echo "ok: the name outside the rule's folders passes"
printf 'int UsesApp() { return FxApp::instance()->value(); }\n' >>"$work/src/high/High.cpp"
expect_fault "a file of the rule's folders naming the application object" \
  "app-object: high/High.cpp names FxApp: give it the services it uses"
printf 'high/High.cpp\n' >>"$rule"
check || { echo "FAIL: a listed file"; cat "$work/out"; exit 1; }
echo "ok: a file not yet converted, listed, passes"
printf 'high/Abc.h\n' >>"$rule"
expect_fault "an unsorted list" "app-object: cmake/app-object.txt: the files not yet converted are not sorted"
sed -i '$d' "$rule"
restore
expect_fault "a listed file that no longer names it" \
  "app-object: cmake/app-object.txt:3: high/High.cpp no longer names FxApp: remove its line"
rm "$rule"
cp "$work/Low.h" "$work/src/low/Low.h"

# A second rule beside it (every cmake/*-object.txt is one): its faults carry its own file's name
# and its own advice, and the first rule's list does not excuse a file from it.
rule="$work/src/cmake/global-object.txt"
printf 'name: FxApp\nfolder: high\nhigh/High.cpp\n' >"$work/src/cmake/app-object.txt"
printf 'name: FxSettings\nfolder: high\ninstead: the settings it uses\n' >"$rule"
printf 'int UsesBoth() { return FxApp::instance()->value() + FxSettings::getInstance()->value(); }\n' \
  >>"$work/src/high/High.cpp"
expect_fault "a file naming the object of a second rule" \
  "global-object: high/High.cpp names FxSettings: give it the settings it uses"
if grep -q "^app-object:" "$work/out"; then
  echo "FAIL: a file listed by one rule is reported by it"; cat "$work/out"; exit 1
fi
echo "ok: a second rule is checked on its own"
printf 'high/High.cpp\n' >>"$rule"
check || { echo "FAIL: a file listed by both rules"; cat "$work/out"; exit 1; }
echo "ok: a file listed by both rules passes"
restore
expect_fault "a file the second rule lists that no longer names its object" \
  "global-object: cmake/global-object.txt:4: high/High.cpp no longer names FxSettings: remove its line"
rm "$rule" "$work/src/cmake/app-object.txt"

# A rule may cover several folders: a file of its second folder that names the object fails as one
# of the first does, while the folders it does not name stay free.
printf 'name: FxSettings\nfolder: high\nfolder: tool\ninstead: the settings it uses\n' >"$rule"
printf '// FxSettings is free to be named here\n' >>"$work/src/low/Low.h"
check || { echo "FAIL: the name outside a two-folder rule's folders"; cat "$work/out"; exit 1; }
printf '// FxSettings::getInstance() reached from the tool\n' >>"$work/src/tool/main.cpp"
expect_fault "a file of a rule's second folder naming its object" \
  "global-object: tool/main.cpp names FxSettings: give it the settings it uses"
rm "$rule"
restore

# A test program sees the private headers of the libraries it links directly (the clean fixture's
# fx_low_test builds), not those of the libraries below them.
printf 'add_library(fx_high_test OBJECT HighTest.cpp)\ntarget_link_libraries(fx_high_test PRIVATE fx_high)\n' \
  >>"$work/src/tests/CMakeLists.txt"
printf '#include "low/LowDetail.h"\nint HighTestValue() { return LowDetailValue(); }\n' >"$work/src/tests/HighTest.cpp"
expect_private_build_error "a test including a private header of a library it does not link directly" \
  "low/LowDetail.h $declare_it"
