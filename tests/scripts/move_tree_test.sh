#!/usr/bin/env bash
# The tree move (tools/tree/move-tree.py) on a small repository of its own: the moves are git
# renames with no change of content; the rewrite changes the old paths in includes, CMake lists and
# docs (after "../" and "${ROOT}/" too) but no path inside another folder of the tree, and the
# tests' mirror follows whole folders only; the public list stays sorted; a second run changes nothing; a file added to a moved
# folder later, and an include of an old path added later, follow on a new run.
# Usage: move_tree_test.sh REPOSITORY
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; exit 1; }
want_line() {  # FILE LINE: FILE holds LINE exactly
  grep -qxF -- "$2" "$1" || { echo "FAIL: $1 has no line '$2':"; cat "$1"; exit 1; }
}

cd "$work"
git init -q tree
cd tree
git config user.email fixture@example.invalid
git config user.name fixture
mkdir -p old/sub keep/old/sub other tests/old/sub tests/keep docs
printf '#pragma once\n' >old/Frame.h
printf '#include "old/Frame.h"\n' >old/Frame.cpp
printf '#pragma once\n' >old/Model.h
printf '#pragma once\n' >old/sub/Deep.h
printf '#pragma once\n' >keep/old/sub/Deep.h
cat >other/Uses.cpp <<'EOF'
#include "old/Frame.h"
#include <old/sub/Deep.h>
#include "old/Model.h"
#include "keep/old/sub/Deep.h"
EOF
cat >other/CMakeLists.txt <<'EOF'
set(files "${PROJECT_SOURCE_DIR}/old/sub/Deep.h" ../old/Frame.cpp old/Frame.* old/Frame)
EOF
printf 'The frame (`old/Frame.h`) and the folder `old/sub/`, [deep](../old/sub/Deep.h), `tests/old/sub`.\n' >docs/page.md
mkdir -p cmake
printf '# The public headers, sorted.\no/Other.h\nold/Frame.h\n' >cmake/public-headers.txt
printf 'TEST\n' >tests/old/FrameTest.cpp
printf 'TEST\n' >tests/old/sub/DeepTest.cpp
printf 'add_subdirectory(old/sub)\n' >tests/CMakeLists.txt
cat >moves.txt <<'EOF'
# A file pattern and a folder.
old/Frame.*   new/frames/
old/sub/      new/deep/
EOF
git add -A
git commit -qm fixture
move=(python3 "$repo/tools/tree/move-tree.py" --moves "$work/tree/moves.txt")

"${move[@]}" --check >"$work/plan" && fail "--check found nothing to do"
"${move[@]}" --step move >/dev/null
git add -A
[ -z "$(git diff --cached -M100% --name-status | grep -v '^R100')" ] || { git diff --cached --name-status; fail "the move step is not renames alone"; }
for path in new/frames/Frame.h new/frames/Frame.cpp new/deep/Deep.h tests/new/deep/DeepTest.cpp old/Model.h \
            keep/old/sub/Deep.h tests/old/FrameTest.cpp; do
  [ -f "$path" ] || fail "$path is not there after the move"
done
[ ! -e old/sub ] || fail "the emptied folder old/sub is left behind"
echo "ok: the move step renames alone, and single files leave their tests"
git commit -qm moves

"${move[@]}" --step rewrite >/dev/null
want_line other/Uses.cpp '#include "new/frames/Frame.h"'
want_line other/Uses.cpp '#include <new/deep/Deep.h>'
want_line other/Uses.cpp '#include "old/Model.h"'
want_line other/Uses.cpp '#include "keep/old/sub/Deep.h"'
want_line new/frames/Frame.cpp '#include "new/frames/Frame.h"'
want_line other/CMakeLists.txt 'set(files "${PROJECT_SOURCE_DIR}/new/deep/Deep.h" ../new/frames/Frame.cpp new/frames/Frame.* new/frames/Frame)'
want_line docs/page.md 'The frame (`new/frames/Frame.h`) and the folder `new/deep/`, [deep](../new/deep/Deep.h), `tests/new/deep`.'
want_line tests/CMakeLists.txt 'add_subdirectory(new/deep)'
want_line moves.txt 'old/Frame.*   new/frames/'
[ "$(cat cmake/public-headers.txt)" = "$(printf '# The public headers, sorted.\nnew/frames/Frame.h\no/Other.h')" ] || {
  cat cmake/public-headers.txt; fail "the public list is not sorted after the rewrite"; }
echo "ok: the rewrite changes the old paths and nothing else"
git add -A
git commit -qm rewrite

"${move[@]}" >/dev/null
[ -z "$(git status --porcelain)" ] || { git status --short; fail "a second run changed the tree"; }
"${move[@]}" --check >/dev/null || fail "--check finds work after the move"
echo "ok: a second run changes nothing"

# A branch made before the move: a new file in a moved folder and a new include of an old path.
mkdir -p old/sub
printf '#pragma once\n#include "old/Frame.h"\n' >old/sub/Later.h
git add -A
git commit -qm later
"${move[@]}" >/dev/null
[ -f new/deep/Later.h ] || fail "a file added later to a moved folder did not follow it"
want_line new/deep/Later.h '#include "new/frames/Frame.h"'
echo "ok: a file added later follows its folder, and its includes are rewritten"
