#!/usr/bin/env python3
"""Checks that the Markdown pages name repository files and folders that exist.

A page names a path in a code span (`src/app/services/AppSettings.h`) or as the target of a link to a
repository file ([the rule](../cmake/layers.txt)). Tree moves leave such names behind, so every one
is looked up in the tree: the files git knows (tracked, or new and not ignored) and their folders.

What counts as a path, so that words which only look like one raise no alarm:
- a code span is split into words (a span may be a command line); quotes, <...> around an include
  and a trailing ":LINE" are taken off a word, and "--option=value" gives its value;
- a word with a "/" is a repository path when its first folder is a top-level folder of the tree,
  or it starts with "./" or "../" (then it may be relative to the page's folder or to the root);
- a word with a "/" whose first folder is the name of a folder somewhere in the tree, or that ends
  in a source extension, is a path named from a folder the page speaks about (`Vignetter/` on the
  look effects' page): some path of the tree must end with it; other words with a "/" ("I/N",
  "/usr/share/fonts", "~/.cache") are not checked;
- a word without a "/" that ends in a source extension (.cpp .h .py .sh ...) is a file name: some
  file of that name must exist somewhere in the tree (pages name a script by its name alone in the
  text about its folder);
- a link target without a scheme or "#" is resolved from the page's folder, as a Markdown viewer
  does, and must exist.

How a path is looked up: "a/b/" must be a folder; "a/b" a file or folder, or the stem of files
("src/platform/heif/HeifLibrary" for HeifLibrary.h and .cpp); "x.{h,cpp}" names each file; a glob ("*",
"?") must match at least one path; "<placeholder>", "..." or "…" end the part that is checked
(`src/effects/<name>/` checks `src/effects/`, `…/sticker` a path ending in
/sticker).

A page that gives a library's folder gives one that lies in the folder the library table of
docs/architecture.md (between "<!-- library-table -->" and "<!-- /library-table -->", made from the
build by scripts/check-layers.py) names for it: in a table row whose first cell holds paths and
whose second names libraries (| `src/effects/lut` | `pm_lut_effect` | ...), each path outside
tests/ lies in the folder of one of them; and "`pm_x` (layer `l`, folder `F`)" (the library, then
"folder" in the same clause) puts F in the folder of pm_x. A folder that exists can still be the
old home of a library.

Not in the tree on purpose: build outputs (any path under build/ or build-*/) and what the
programs, scripts and tools make or fetch when they run. The latter are listed in the allow list
(scripts/doc-paths-allowed.txt: a glob over the path as written, then the reason), and a line that
no page needs any more is a fault, so the list does not outlive its paths. docs/decisions.md is
append-only history and keeps the paths of its time, so it is not checked.

Exit status 0 when every path is found and every library's folder agrees, 1 with one line per
fault ("page:line: `path` not found", with the paths of that name elsewhere in the tree when there
are any), 2 on a usage error. --list prints every path looked up and what became of it first.

Usage: check-doc-paths.py [--root DIR] [--allow FILE] [--list] [PAGE ...]
       (PAGE relative to DIR; no PAGE: every Markdown file of the tree but the history pages)
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys

# Pages that record the paths of their time.
HISTORY_PAGES = {'docs/decisions.md'}
LIBRARY_TABLE_PAGE = 'docs/architecture.md'
TABLE_ROW = re.compile(r'^\|\s*\w+\s*\|\s*`(\w+)`\s*\|\s*`([^`]+)`\s*\|')
TICKED = re.compile(r'`([^`\n]+)`')
FOLDER_OF = re.compile(r'\bfolder `([^`\n]+)`')
# A file name without a folder is only taken as a path with one of these endings.
SOURCE_EXTENSIONS = ('.cpp', '.h', '.hpp', '.c', '.py', '.sh', '.cmake', '.txt', '.md', '.onnx',
                     '.sbatch', '.qrc', '.tsv')
BUILD_FOLDER = re.compile(r'^build(-[^/]*)?$')
PLACEHOLDER = re.compile(r'<[^<>/]*>')
FENCE = re.compile(r'^ {0,3}(`{3,}|~{3,})')
CODE_SPAN = re.compile(r'(?<!`)(`+)(?!`)(.+?)(?<!`)\1(?!`)', re.S)
INLINE_LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE_LINK = re.compile(r'^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$', re.M)
PARAGRAPH = re.compile(r'(?:^[ \t]*\S.*(?:\n|$))+', re.M)
SCHEME = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:')


class Tree:
    """The repository's files and folders as git sees them (tracked, or new and not ignored)."""

    def __init__(self, root):
        self.root = root
        listed = subprocess.run(['git', '-C', root, 'ls-files', '-z', '--cached', '--others',
                                 '--exclude-standard'], check=True, capture_output=True).stdout
        # A tracked file deleted in the working tree is gone for the pages too.
        self.files = {p for p in listed.decode('utf-8', 'surrogateescape').split('\0')
                      if p and os.path.isfile(os.path.join(root, p))}
        self.folders = set()
        for path in self.files:
            parts = path.split('/')[:-1]
            for end in range(1, len(parts) + 1):
                self.folders.add('/'.join(parts[:end]))
        self.top_folders = {f for f in self.folders if '/' not in f}
        self.folder_names = {os.path.basename(f) for f in self.folders}
        self.by_name = {}
        for path in self.files | self.folders:
            self.by_name.setdefault(os.path.basename(path), []).append(path)
        self.stems = {}
        for path in self.files:
            self.stems.setdefault(os.path.splitext(path)[0], []).append(path)
        self.everything = self.files | self.folders
        self.everything_and_stems = self.everything | set(self.stems)

    def exists(self, path, folder_only=False):
        """Whether PATH (root-relative, normalised, no placeholders) names something."""
        if path in ('', '.'):
            return True
        if any(c in path for c in '*?'):
            pattern = path.rstrip('/')
            pool = self.folders if folder_only else self.everything
            return any(fnmatch.fnmatchcase(p, pattern) for p in pool)
        if folder_only:
            return path in self.folders
        return path in self.files or path in self.folders or path in self.stems

    def ends_with(self, suffix, folder_only=False):
        pool = self.folders if folder_only else self.everything_and_stems
        if any(c in suffix for c in '*?'):
            return any(fnmatch.fnmatchcase(p, suffix) or fnmatch.fnmatchcase(p, '*/' + suffix)
                       for p in pool)
        return any(p == suffix or p.endswith('/' + suffix) for p in pool)

    def like(self, path):
        """Paths elsewhere in the tree with the same last name (or stem), for the fault line."""
        name = path.rstrip('/').rsplit('/', 1)[-1]
        if not name or any(c in name for c in '*?<>'):
            return []
        if path.endswith('/'):
            return sorted(p for p in self.by_name.get(name, []) if p in self.folders)[:3]
        found = set(self.by_name.get(name, []))
        if '.' not in name:
            found |= {os.path.splitext(p)[0] for p in self.files
                      if os.path.basename(os.path.splitext(p)[0]) == name}
        return sorted(found)[:3]


def expand_optional(word):
    """Braces and an optional part in square brackets, as the pages write them: a/b.{h,cpp} ->
    a/b.h, a/b.cpp; sr_x2[_int8].onnx -> sr_x2.onnx, sr_x2_int8.onnx."""
    out = []
    for path in expand_braces(word):
        match = re.search(r'\[([^\[\]]+)\]', path)
        if match:
            out += expand_optional(path[:match.start()] + path[match.end():])
            out += expand_optional(path[:match.start()] + match.group(1) + path[match.end():])
        else:
            out.append(path)
    return out


def expand_braces(word):
    """a/b.{h,cpp} -> a/b.h, a/b.cpp (one level, as the pages write it)."""
    match = re.search(r'\{([^{}]*,[^{}]*)\}', word)
    if not match:
        return [word]
    return [out for alt in match.group(1).split(',')
            for out in expand_braces(word[:match.start()] + alt + word[match.end():])]


def normalise(path):
    """Folds "a/./b" and "a/x/../b"; None when the path leaves the root."""
    parts = []
    for part in path.split('/'):
        if part in ('', '.'):
            continue
        if part == '..':
            if not parts:
                return None
            parts.pop()
        else:
            parts.append(part)
    return '/'.join(parts) + ('/' if path.endswith('/') and parts else '')


def clean_word(word):
    """A word of a code span as a path candidate: quotes, brackets and a line number taken off."""
    if word.startswith('-') and '=' in word:
        word = word.split('=', 1)[1]
    word = word.strip('"\'`,;()')
    if word.startswith('<') and word.endswith('>') and '/' in word:
        word = word[1:-1]
    word = re.sub(r':\d+(-\d+)?$', '', word)
    word = word.rstrip(',;:')
    if word.endswith('.') and not word.endswith('..'):
        word = word[:-1]
    return word


class Checker:
    def __init__(self, tree, allowed, listing=None, libraries=None):
        self.tree = tree
        self.libraries = libraries or {}  # library -> its folder
        self.allowed = allowed  # [(pattern, reason, where)]
        self.used = set()
        self.faults = []
        self.listing = listing  # a list to receive one line per path checked, or None

    def allowed_reason(self, token, *resolved):
        for index, (pattern, reason, _) in enumerate(self.allowed):
            if any(fnmatch.fnmatchcase(t.rstrip('/'), pattern.rstrip('/'))
                   for t in (token,) + resolved if t):
                self.used.add(index)
                return reason
        return None

    def verdict(self, page, line, token, found, *resolved, like_of=None):
        """Records what became of TOKEN: found (a string saying how), allowed, or a fault."""
        if not found:
            reason = self.allowed_reason(token, *resolved)
            if reason is not None:
                found = 'allowed: ' + reason
        if self.listing is not None:
            self.listing.append(f'{page}:{line}: `{token}` {found or "NOT FOUND"}')
        if found:
            return
        text = f'{page}:{line}: `{token}` not found'
        like = [p for p in self.tree.like(like_of or token) if p != (like_of or token)]
        if like:
            text += ' (in the tree: ' + ', '.join(f'`{p}`' for p in like) + ')'
        self.faults.append(text)

    def lookup(self, path):
        """Whether PATH (root-relative, normalised) exists, placeholders and globs read as said."""
        cut = None
        parts = path.split('/')
        for index, part in enumerate(parts):
            if PLACEHOLDER.search(part) or part in ('...', '…'):
                cut = index
                break
        if cut is not None:
            return self.tree.exists('/'.join(parts[:cut]), folder_only=True)
        return self.tree.exists(path.rstrip('/'), folder_only=path.endswith('/'))

    def check_candidate(self, page, line, word, page_folder, mode):
        """MODE: "root" (from the root), "relative" (from the page's folder, else the root), "link"
        (from the page's folder only) or "anywhere" (a path of the tree ends with it)."""
        for path in expand_optional(word):
            if mode == 'anywhere':
                found = self.lookup_suffix(path) and 'found as the end of a path'
                self.verdict(page, line, path, found, like_of=path.split('/', 1)[-1])
                continue
            bases = {'root': [''], 'relative': [page_folder, ''], 'link': [page_folder]}[mode]
            resolved = [normalise(os.path.join(base, path)) if base else normalise(path)
                        for base in bases]
            resolved = [r for r in resolved if r is not None]
            if any(BUILD_FOLDER.match(r.split('/')[0]) for r in resolved):
                found = 'a build output'
            else:
                found = next((f'found: {r or "."}' for r in resolved if self.lookup(r)), None)
            self.verdict(page, line, path, found, *resolved)

    def lookup_suffix(self, path):
        """Whether some path of the tree ends with PATH (a path the page names from a folder it
        speaks about, as `Vignetter/` on the look effects' page)."""
        parts = [p for p in path.split('/') if p not in ('', '.')]
        if parts and parts[0] in ('...', '…'):
            parts = parts[1:]
        for index, part in enumerate(parts):
            if PLACEHOLDER.search(part) or part in ('...', '…'):
                parts = parts[:index]
                break
        if not parts:
            return True
        suffix = '/'.join(parts)
        folder_only = path.endswith('/') and len(parts) == len(path.rstrip('/').split('/'))
        return self.tree.ends_with(suffix, folder_only)

    def check_word(self, page, line, word, page_folder):
        word = clean_word(word)
        if not word or '://' in word or word.startswith(('/', '~', '$', '-', '#', '@')):
            return
        if word.startswith(('…/', '.../')):
            self.check_candidate(page, line, word, page_folder, 'anywhere')
            return
        if '/' in word:
            first = word.split('/', 1)[0]
            if BUILD_FOLDER.match(first):
                return
            if first in self.tree.top_folders:
                self.check_candidate(page, line, word, page_folder, 'root')
            elif first in ('.', '..'):
                self.check_candidate(page, line, word, page_folder, 'relative')
            elif first in self.tree.folder_names or word.endswith(SOURCE_EXTENSIONS):
                self.check_candidate(page, line, word, page_folder, 'anywhere')
            return
        # A file name alone: it must be the name of some file of the tree.
        for name in expand_optional(word):
            if not name.endswith(SOURCE_EXTENSIONS) or name.startswith('.') \
                    or PLACEHOLDER.search(name):
                continue
            if any(c in name for c in '*?'):
                found = any(fnmatch.fnmatchcase(os.path.basename(p), name) for p in self.tree.files)
            else:
                found = name in self.tree.by_name
            self.verdict(page, line, name, found and 'found as a file name')

    def in_folder_of(self, path, libraries):
        path = normalise(path.rstrip('/')) or ''
        return any(path == self.libraries[lib] or path.startswith(self.libraries[lib] + '/')
                   for lib in libraries)

    def check_library_folders(self, page, line, text):
        """A table row "| paths | libraries |" and "`pm_x` (..., folder `F`)" against the table."""
        if not self.libraries or page == LIBRARY_TABLE_PAGE:
            return
        if text.startswith('|'):
            cells = text.strip().strip('|').split('|')
            if len(cells) >= 2:
                libraries = [t for t in TICKED.findall(cells[1]) if t in self.libraries]
                for path in TICKED.findall(cells[0]) if libraries else []:
                    # Only folders of the tree ("`.cpp`" is no folder); tests mirror the tree.
                    if ('/' not in path and path.rstrip('/') not in self.tree.top_folders) \
                            or path.startswith('tests/') or self.in_folder_of(path, libraries):
                        continue
                    where = ', '.join(f'`{lib}` in `{self.libraries[lib]}`' for lib in libraries)
                    self.faults.append(f'{page}:{line}: `{path}` is not in the folder of {where}')
        for match in FOLDER_OF.finditer(text):
            # The library named last before it, in the same clause:
            # "`pm_x` (layer `l`, folder `F`)".
            named = [t for t in TICKED.finditer(text, 0, match.start())
                     if t.group(1) in self.libraries]
            if not named:
                continue
            between = text[named[-1].end():match.start()]
            lib = named[-1].group(1)
            if len(between) > 40 or re.search(r'[.;:]\s', between) \
                    or self.in_folder_of(match.group(1), [lib]):
                continue
            self.faults.append(f'{page}:{line}: `{match.group(1)}` is not the folder of `{lib}`: '
                               f'that is `{self.libraries[lib]}`')

    def check_link(self, page, line, target, page_folder):
        if SCHEME.match(target) or target.startswith('#'):
            return
        target = re.sub(r'%([0-9A-Fa-f]{2})', lambda m: chr(int(m.group(1), 16)),
                        target.split('#', 1)[0])
        if not target:
            return
        if target.startswith('/') or normalise(os.path.join(page_folder, target)) is None:
            self.verdict(page, line, target, None)  # a link out of the tree
            return
        self.check_candidate(page, line, target, page_folder, 'link')

    def check_page(self, page):
        with open(os.path.join(self.tree.root, page), encoding='utf-8') as handle:
            lines = handle.read().split('\n')
        # Fenced blocks are example output and commands, blanked so the line numbers stay.
        fence = None
        for index, text in enumerate(lines):
            match = FENCE.match(text)
            if fence is None and match:
                fence = match.group(1)
                lines[index] = ''
            elif fence is not None:
                if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence) \
                        and not text.strip().strip(fence[0]):
                    fence = None
                lines[index] = ''
        for number, line_text in enumerate(lines, 1):
            self.check_library_folders(page, number, line_text)
        text = '\n'.join(lines)
        starts = [0]
        for index, char in enumerate(text):
            if char == '\n':
                starts.append(index + 1)

        def line_of(offset):
            low, high = 0, len(starts) - 1
            while low < high:
                mid = (low + high + 1) // 2
                if starts[mid] <= offset:
                    low = mid
                else:
                    high = mid - 1
            return low + 1

        page_folder = os.path.dirname(page)
        spans = []
        # A code span never crosses a blank line, so backticks pair within a paragraph.
        for paragraph in PARAGRAPH.finditer(text):
            for match in CODE_SPAN.finditer(text, paragraph.start(), paragraph.end()):
                spans.append((match.start(), match.end()))
                for word in match.group(2).split():
                    self.check_word(page, line_of(match.start()), word, page_folder)
        for regex in (INLINE_LINK, REFERENCE_LINK):
            for match in regex.finditer(text):
                if any(start <= match.start() < end for start, end in spans):
                    continue
                self.check_link(page, line_of(match.start()), match.group(1), page_folder)


def read_libraries(root):
    """Library -> folder from the library table of docs/architecture.md ({} without one)."""
    try:
        with open(os.path.join(root, LIBRARY_TABLE_PAGE), encoding='utf-8') as handle:
            text = handle.read()
    except OSError:
        return {}
    start, end = text.find('<!-- library-table -->'), text.find('<!-- /library-table -->')
    if start < 0 or end < start:
        return {}
    return {m.group(1): m.group(2).rstrip('/') for m in
            (TABLE_ROW.match(row) for row in text[start:end].split('\n')) if m}


def read_allowed(path, root):
    entries, faults = [], []
    shown = os.path.relpath(path, root)
    with open(path, encoding='utf-8') as handle:
        for number, text in enumerate(handle, 1):
            text = text.strip()
            if not text or text.startswith('#'):
                continue
            parts = text.split(None, 1)
            if len(parts) < 2:
                faults.append(f'{shown}:{number}: `{parts[0]}` has no reason')
                continue
            entries.append((parts[0], parts[1], f'{shown}:{number}'))
    return entries, faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    parser.add_argument('--root', default=os.path.dirname(here), help='the repository')
    parser.add_argument('--allow',
                        help='the allow list (default: ROOT/scripts/doc-paths-allowed.txt)')
    parser.add_argument('--list', action='store_true',
                        help='print every path checked and what became of it, then the faults')
    parser.add_argument('pages', nargs='*', help='pages to check, relative to ROOT')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    try:
        tree = Tree(root)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f'check-doc-paths: cannot list the files of {root}: {error}', file=sys.stderr)
        return 2
    allow = args.allow or os.path.join(root, 'scripts', 'doc-paths-allowed.txt')
    allowed, faults = read_allowed(allow, root) if os.path.exists(allow) else ([], [])
    pages = [os.path.relpath(os.path.join(root, p), root) for p in args.pages] or \
        sorted(p for p in tree.files if p.endswith('.md') and p not in HISTORY_PAGES)
    listing = [] if args.list else None
    checker = Checker(tree, allowed, listing, read_libraries(root))
    for page in pages:
        if page.startswith('..') or not os.path.isfile(os.path.join(root, page)):
            print(f'check-doc-paths: {page} is no page of {root}', file=sys.stderr)
            return 2
        checker.check_page(page)
    faults += checker.faults
    if not args.pages:
        # Only a run over every page knows that no page needs a line any more.
        faults += [f'{where}: `{pattern}` is named by no page: remove its line'
                   for index, (pattern, _, where) in enumerate(allowed)
                   if index not in checker.used]
    for text in (listing or []) + faults:
        print(text)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
