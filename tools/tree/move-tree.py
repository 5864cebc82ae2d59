#!/usr/bin/env python3
"""Moves the tree's files to the folders tools/tree/moves.txt gives, and rewrites the paths that
name them: #include lines, CMake lists, scripts, docs links and path strings in tests.

Run from the top of a clean checkout:

    python3 tools/tree/move-tree.py --step move      # only `git mv`s: commit these alone
    python3 tools/tree/move-tree.py --step rewrite   # then the paths in the files' text

(without --step it does both). It is idempotent: a second run moves and changes nothing, and a
branch made before the move follows it by running it again: files added since to a moved folder go
where their folder went, and their old paths are rewritten too. --check exits 1 (listing them)
when a file is still to move or a text still names an old path, changing nothing.
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MOVES = os.path.join(HERE, "moves.txt")

# Never rewritten: the move's own record, the append-only decisions, vendored code.
SKIP_TEXT = ("tools/tree/", "third_party/", "docs/decisions.md",
             # The path checks' own tests, whose fixtures name folders of their own.
             "tests/scripts/move_tree_test.sh", "tests/scripts/check_doc_paths_test.sh")
# Include roots of other libraries: a path after them is theirs ("opencv2/core/utils/...").
FOREIGN = ("opencv2",)
# Media types, which read like paths of the text engine's old folder.
MEDIA_TYPE = re.compile(r"^text/(plain|uri-list|html|csv|css|markdown|xml)$")
# The tests mirror the tree: a folder the mapping moves moves there too ("tests/" + old folder).
# Single files that leave a folder leave their tests in the folder's test program.
MIRROR = "tests"
# The product's sources lie under src/; their tests mirror the tree below it.
SOURCE_ROOT = "src/"
# Lists of paths kept sorted: sorted again after the rewrite (comment lines stay on top).
SORTED = ("cmake/public-headers.txt",)
TOKEN = re.compile(r"[A-Za-z0-9_.*\-/]+")
WILD = re.compile(r"[*?\[]")


class Rules:
    """The lines of moves.txt: folder moves and file-pattern moves."""

    def __init__(self, path):
        self.folders = []   # (old folder, new folder), no trailing slash
        self.patterns = []  # (old folder, glob, new folder)
        self.keep = []
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                parts = line.split()
                if len(parts) == 2 and parts[0] == "keep":
                    self.keep.append(parts[1])  # a file whose text the rewrite leaves
                    continue
                if len(parts) != 2 or not parts[1].endswith("/"):
                    sys.exit(f"{path}:{number}: want 'old new/'")
                old, new = parts
                if old.endswith("/"):
                    self.folders.append((old.rstrip("/"), new.rstrip("/")))
                else:
                    folder, glob = old.rsplit("/", 1)
                    self.patterns.append((folder, glob, new.rstrip("/")))
        self.folders.sort(key=lambda r: -len(r[0]))
        self.roots = {r[0].split("/")[0] for r in self.folders} | {r[0].split("/")[0] for r in self.patterns}
        self.top = set()  # the tree's top folders, set by main

    def map_path(self, path):
        """The new repository path of PATH (a file or a folder), or None when no line moves it."""
        if path.startswith(MIRROR + "/"):
            new = self.map_test_folder(path[len(MIRROR) + 1:], moving=True)
            return f"{MIRROR}/{new}" if new else None
        folder, _, name = path.rpartition("/")
        for old, glob, new in self.patterns:
            if folder == old and name and fnmatch.fnmatchcase(name, glob):
                return f"{new}/{name}"
        return self.map_folder(path)

    def map_folder(self, path):
        """PATH moved by the folder lines alone."""
        for old, new in self.folders:
            if path == old:
                return new
            if path.startswith(old + "/"):
                return new + path[len(old):]
        return None

    def map_test_folder(self, path, moving=False):
        """PATH below tests/ moved as its product folder moved, without the sources' root.

        A test file moves only while its product folder is still where the line found it: after
        the move a test folder such as tests/app/app is new already, and a second run must leave it
        (the text rewrite knows new paths by their being in the tree)."""
        line = next(((o, n) for o, n in self.folders if path == o or path.startswith(o + "/")), None)
        if not line or (moving and not os.path.isdir(line[0])):
            return None
        new = self.map_folder(path)
        if new and new.startswith(SOURCE_ROOT):
            new = new[len(SOURCE_ROOT):]
        return new if new != path else None

    def map_glob(self, path):
        """The new form of a path pattern such as "Decoder/VideoFrame.*" or "dir/Text*.cpp"."""
        folder, _, name = path.rpartition("/")
        for old, glob, new in self.patterns:
            # The pattern names files the line moves: the line's own pattern, or a narrower one.
            if folder == old and (fnmatch.fnmatchcase(name, glob) or name == glob):
                return f"{new}/{name}"
        for old, new in self.folders:
            if path.startswith(old + "/"):
                return new + path[len(old):]
        return None

    def map_stem(self, path):
        """A file named without its extension ("Decoder/VideoFrame")."""
        folder, _, name = path.rpartition("/")
        if not name or "." in name:
            return None
        for old, glob, new in self.patterns:
            if folder == old and glob.endswith(".*") and fnmatch.fnmatchcase(name + ".h", glob):
                return f"{new}/{name}"
        return None


def git(*args, capture=True):
    result = subprocess.run(["git", *args], check=True, text=True,
                            stdout=subprocess.PIPE if capture else None)
    return result.stdout if capture else ""


def tracked_files():
    return [p for p in git("ls-files", "-z").split("\0") if p]


def planned_moves(rules, files):
    moves = []
    for path in files:
        new = rules.map_path(path)
        if new and new != path:
            moves.append((path, new))
    return moves


def do_moves(moves):
    for old, new in moves:
        if not os.path.exists(old):
            continue  # deleted in the work tree: git mv cannot move it
        if os.path.exists(new):
            sys.exit(f"cannot move {old}: {new} exists already")
        os.makedirs(os.path.dirname(new), exist_ok=True)
        git("mv", "-k", old, new, capture=False)
        # git mv leaves empty folders behind.
        parent = os.path.dirname(old)
        while parent and os.path.isdir(parent) and not os.listdir(parent):
            os.rmdir(parent)
            parent = os.path.dirname(parent)


def rewrite_token(rules, token):
    """TOKEN with the first old repository path in it replaced, or TOKEN unchanged."""
    if MEDIA_TYPE.match(token):
        return token
    starts = [0] + [m.end() for m in re.finditer("/", token)]
    for start in starts:
        prefix = token[:start]
        components = [c for c in prefix.split("/") if c not in ("", ".", "..")]
        if components and components[-1] == MIRROR:
            # A test folder: only whole folders move there.
            rest = token[start:].rstrip("/.")
            # A test path that names what is in the tree is new already: folders such as tests/app
            # are both an old folder and a new layer's, and a second run must change nothing.
            if os.path.exists(os.path.join(MIRROR, rest)):
                return token
            new = rules.map_test_folder(rest)
            if new and new != rest:
                return prefix + new + token[start + len(rest):]
            return token
        # After a folder of the tree ("tests/Decoder/..", "common/ImageDecoder") the rest is no
        # path from the top; after anything else ("build/include/pm_x/", "ROOT/") it may be.
        if components and (components[0] in rules.top or MIRROR in components or
                           SOURCE_ROOT.rstrip("/") in components or components[0] in FOREIGN):
            continue
        rest = token[start:]
        if rest.split("/")[0] not in rules.roots or "/" not in rest.rstrip("/"):
            continue
        # Trailing sentence punctuation is not part of the path.
        core = rest.rstrip(".")
        tail = rest[len(core):]
        trailing_slash = core.endswith("/")
        core = core.rstrip("/")
        if WILD.search(core):
            new = rules.map_glob(core)
        else:
            new = rules.map_path(core) or rules.map_stem(core)
        if new and new != core:
            return prefix + new + ("/" if trailing_slash else "") + tail
    return token


# A top folder named alone in a page ("`utils/`"): the token rule skips one-part paths, which in
# code are as often words ("text/" of "text/plain").
PAGE_FOLDER = re.compile(r"`([A-Za-z0-9_]+)/`")


def rewrite_page_folder(rules, match):
    new = rules.map_folder(match.group(1))
    return f"`{new}/`" if new else match.group(0)


def rewrite_text(rules, text, path=""):
    new = TOKEN.sub(lambda m: rewrite_token(rules, m.group(0)), text)
    if path.endswith(".md"):
        new = PAGE_FOLDER.sub(lambda m: rewrite_page_folder(rules, m), new)
    if path in SORTED and new != text:
        lines = new.splitlines(keepends=True)
        head = [line for line in lines if line.startswith("#")]
        rest = [line for line in lines if not line.startswith("#") and line.strip()]
        if len(head) + len(rest) == len(lines) and lines[:len(head)] == head:
            new = "".join(head + sorted(rest))
    return new


def text_files(files, skip=()):
    for path in files:
        if path.startswith(SKIP_TEXT) or path in skip or not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue
        try:
            yield path, data.decode("utf-8")
        except UnicodeDecodeError:
            continue


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--step", choices=["move", "rewrite"], help="do only this step")
    parser.add_argument("--check", action="store_true", help="change nothing; exit 1 when a step has work left")
    parser.add_argument("--moves", default=MOVES, help="the mapping (default: moves.txt beside this script)")
    args = parser.parse_args()
    args.moves = os.path.abspath(args.moves)
    top = git("rev-parse", "--show-toplevel").strip()
    os.chdir(top)
    rules = Rules(args.moves)
    rules.top = {p.split("/")[0] for p in tracked_files() if "/" in p}
    left = []
    if args.step in (None, "move"):
        moves = planned_moves(rules, tracked_files())
        if args.check:
            left += [f"to move: {old} -> {new}" for old, new in moves]
        else:
            do_moves(moves)
            print(f"moved {len(moves)} files")
    if args.step in (None, "rewrite"):
        changed = 0
        # The mapping names the old paths on purpose.
        mapping = os.path.relpath(os.path.abspath(args.moves), top)
        for path, text in text_files(tracked_files(), {mapping, *rules.keep}):
            new = rewrite_text(rules, text, path)
            if new == text:
                continue
            changed += 1
            if args.check:
                left.append(f"names an old path: {path}")
                continue
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(new)
        if not args.check:
            print(f"rewrote {changed} files")
    for line in left:
        print(line)
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
