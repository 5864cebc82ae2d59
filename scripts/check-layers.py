#!/usr/bin/env python3
"""Checks that the product's libraries form a stack of layers, at two levels.

Declared links come from the build (`cmake --graphviz` over a configured tree); actual includes
from the sources of each library, read through the manifest that the configure step writes
(build/layers/manifest.txt: "library file" per line). Both graphs must be free of cycles, and no
edge may point from a library to one in a higher layer of the layer list. Every library of the
manifest must have a layer, and every project header that a library includes must belong to a
library, and no CMake file may let a cycle link (LINK_INTERFACE_MULTIPLICITY). Includes are read in
both forms ("..." and <...>): an angle-bracket include that names a file of the source tree is the
project's own.

With --symbols it also reads the built archives (nm): every symbol an archive uses and another
product library defines must come from a library it links (directly or through others), so an upward
or undeclared call made by declaring a function without its header or link is caught too.
Exit status 0 when all holds, 1 with one line per fault otherwise.

A static library's headers are private unless the public list (cmake/public-headers.txt, one
repository path a line) names them: a file of another library or of a program or plug-in
(build/layers/programs.txt) may include only public headers, a header in a private/ folder is never
public, a public header includes no private header of its library (its users could not compile it),
and every line of the list names a header of a static library. A library without sources to
compile (an interface library) is public whole.

The windows get the application's services and settings passed in, never the objects that own
them: each rule file (cmake/*-object.txt: app-object.txt for the application object,
global-object.txt for the settings object) names the object ("name: ..."), the folders it may not
be named in ("folder: ...") and optionally what to use instead ("instead: ..."); every file under
those folders that names it is a fault unless the file's repository path is one of the file's
remaining lines (the files not yet converted, kept sorted). A listed file that no longer names it
is a fault too, so the list can only shrink. A fault line starts with the rule file's name.

Every library has a folder of its own, that of the CMakeLists.txt that makes it (the configure step
lists them in build/layers/folders.txt): its files lie in that folder, no folder makes two
libraries, and a file in a library's folder that also lies in the folder of another library inside
it (src/platform/gl in utils) belongs to that other library, so a file's path names its library.

With --docs FILE it also checks that the library table between the lines "<!-- library-table -->"
and "<!-- /library-table -->" of FILE is the one this script makes from the build (--write-docs
writes it there instead).

Usage: check-layers.py --build BUILD [--layers FILE] [--source ROOT] [--public FILE] [--graph DOT]
                       [--docs FILE [--write-docs]] [--symbols] [--app-object FILE ...]
"""
import argparse
import collections
import concurrent.futures
import functools
import glob
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)
NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)"', re.M)
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"', re.M)


def read_layers(path):
    """Returns (layer names bottom to top, {library: layer index}, {layer index: folder}).

    A line "folder: PATH" makes PATH the folder of the layers that follow it, up to the next such
    line: their libraries' folders must lie under it."""
    names, index, folder_of, folder = [], {}, {}, None
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if ":" not in line:
            sys.exit(f"{path}:{number}: expected 'layer: libraries...' or 'folder: path'")
        name, libs = line.split(":", 1)
        if name.strip() == "folder":
            folder = os.path.normpath(libs.strip())
            continue
        for lib in libs.split():
            if lib in index:
                sys.exit(f"{path}:{number}: {lib} is already in layer '{names[index[lib]]}'")
            index[lib] = len(names)
        if folder:
            folder_of[len(names)] = folder
        names.append(name.strip())
    return names, index, folder_of


def read_folders(path):
    """Returns {library: repository-relative folder ("" for the top)} from folders.txt."""
    folders = {}
    for line in open(path, encoding="utf-8"):
        lib, _, folder = line.rstrip("\n").partition(" ")
        if lib:
            folder = os.path.normpath(folder) if folder else "."
            folders[lib] = "" if folder == "." else folder
    return folders


def inside(name, folder):
    return folder == "" or name.startswith(folder + "/")


def folder_faults(files, folders, faults):
    """A library whose files leave its folder, a folder that makes two libraries, and a file that
    lies in the folder of another library inside its own."""
    makers = collections.defaultdict(list)
    for lib in files:
        if lib in folders:
            makers[folders[lib]].append(lib)
    for folder, libs in sorted(makers.items()):
        outer = [f for f in makers if f != folder and inside(folder, f) and f]
        if outer:
            faults.append(f"folder: {folder} of {', '.join(sorted(libs))} lies inside {max(outer, key=len)}, "
                          f"the folder of {', '.join(sorted(makers[max(outer, key=len)]))}: "
                          "give each library a folder beside the others")
        if len(libs) > 1:
            faults.append(f"folder: {folder or '.'} makes {len(libs)} libraries ({', '.join(sorted(libs))}): "
                          "give each a folder of its own")
    for lib, names in sorted(files.items()):
        if lib not in folders:
            faults.append(f"folder: {lib} has no folder in the build's folders.txt (configure again)")
            continue
        own = folders[lib]
        for name in sorted(os.path.normpath(n) for n in names):
            if not inside(name, own):
                faults.append(f"folder: {name} of {lib} lies outside its folder {own or '.'}")
                continue
            deepest = max((f for f in makers if inside(name, f)), key=len)
            if deepest != own:
                faults.append(f"folder: {name} of {lib} lies in the folder of "
                              f"{', '.join(sorted(makers[deepest]))} ({deepest})")


def layer_folder_faults(folders, layer_of, names, layer_folders, faults):
    """A library whose folder does not lie under the folder of its layer."""
    for lib, layer in sorted(layer_of.items()):
        want = layer_folders.get(layer)
        if want and lib in folders and folders[lib] != want and not inside(folders[lib], want):
            faults.append(f"folder: {lib} lies in {folders[lib] or '.'}, outside {want}, "
                          f"the folder of its layer '{names[layer]}'")


def read_manifest(path, source):
    """Returns {library: [repository-relative files]}."""
    files = collections.defaultdict(list)
    for line in open(path, encoding="utf-8"):
        lib, _, file = line.rstrip("\n").partition(" ")
        if lib and file:
            files[lib].append(os.path.relpath(file, source) if os.path.isabs(file) else file)
    return files


def declared_edges(build, dot, libraries):
    """Returns {library: {library}} from the graph CMake writes of the configured tree."""
    if dot is None:
        # CMake writes a file per target beside the graph: all in a folder of our own.
        with tempfile.TemporaryDirectory(prefix="layers-") as folder:
            dot = os.path.join(folder, "graph.dot")
            subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True,
                           stdout=subprocess.DEVNULL)
            text = open(dot, encoding="utf-8").read()
    else:
        text = open(dot, encoding="utf-8").read()
    names = dict(NODE.findall(text))
    edges = collections.defaultdict(set)
    for a, b in EDGE.findall(text):
        src, dst = names.get(a), names.get(b)
        if src in libraries and dst in libraries and src != dst:
            edges[src].add(dst)
    return edges


# Kept per file: the include and the private-header checks each go through every file.
@functools.lru_cache(maxsize=None)
def project_includes(name, source):
    """The repository paths of the project files that the file `name` includes, in order."""
    path = os.path.join(source, name)
    if not name.endswith((".h", ".hpp", ".inl", ".cpp", ".cc", ".c")) or not os.path.isfile(path):
        return ()
    found = []
    text = open(path, encoding="utf-8", errors="replace").read()
    for quoted, angled in INCLUDE.findall(text):
        header = quoted or angled
        # An angle-bracket include is searched from the include folders only, never beside the
        # including file.
        here = os.path.normpath(os.path.join(os.path.dirname(name), header)) if quoted else None
        rooted = os.path.normpath(header)
        if here and os.path.isfile(os.path.join(source, here)):
            found.append(here)
        elif os.path.isfile(os.path.join(source, rooted)):
            found.append(rooted)
        # else a system or generated header
    return tuple(found)


def include_edges(files, source, faults):
    """Returns ({library: {library}}, {(library, library): first (file, header)})."""
    owner = {}
    for lib, names in sorted(files.items()):
        for name in names:
            name = os.path.normpath(name)
            if owner.setdefault(name, lib) != lib:
                faults.append(f"layers: {name} is in both {owner[name]} and {lib}")
    edges = collections.defaultdict(set)
    example = {}
    for lib, names in sorted(files.items()):
        for name in sorted(names):
            for target in project_includes(name, source):
                dst = owner.get(target)
                if dst is None:
                    faults.append(f"include: {name} includes {target}, which belongs to no library")
                elif dst != lib:
                    edges[lib].add(dst)
                    example.setdefault((lib, dst), (name, target))
    return edges, example


HEADER = (".h", ".hpp", ".inl")


def read_public(path):
    """Returns {repository path: line number} of the public list (missing: empty)."""
    listed = {}
    if not os.path.isfile(path):
        return listed
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if line:
            listed.setdefault(os.path.normpath(line), number)
    return listed


def in_private_folder(header):
    return "private" in header.split("/")[:-1]


def private_faults(files, programs, public, public_path, source, faults):
    """Includes of another library's private header, and a public list that does not hold."""
    shown = os.path.relpath(public_path, source) if public_path.startswith(source + os.sep) else public_path
    owner = {}
    for lib, names in files.items():
        # A library of headers only (an interface library) is public whole.
        if any(not name.endswith(HEADER) for name in names):
            for name in names:
                owner[os.path.normpath(name)] = lib

    def private(header):
        return header in owner and (header not in public or in_private_folder(header))

    for header, number in sorted(public.items(), key=lambda item: item[1]):
        if header not in owner or not header.endswith(HEADER):
            faults.append(f"public: {shown}:{number}: {header} is no header of a static library")
        elif in_private_folder(header):
            faults.append(f"public: {shown}:{number}: {header} is in a private/ folder, never public: "
                          f"move it out or reach it through a public header of {owner[header]}")
        else:
            for target in project_includes(header, source):
                if owner.get(target) == owner[header] and private(target):
                    faults.append(f"public: {header} is public but includes {target}, private to "
                                  f"{owner[header]} (list that in {shown} too)")
    for kind, group in (("library", files), ("program", programs)):
        for user, names in sorted(group.items()):
            for name in sorted(names):
                for target in project_includes(name, source):
                    lib = owner.get(target)
                    if lib is None or lib == user or not private(target):
                        continue
                    if in_private_folder(target):
                        how = "a private/ folder is never public: use a public header of " + lib
                    else:
                        how = f"add it to {shown} to make it public"
                    faults.append(f"private: {name} ({kind} {user}) includes {target}, private to {lib} ({how})")


def cycles(edges, nodes):
    """Strongly connected components of more than one library (Tarjan, iterative)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    top = stack.pop()
                    on.discard(top)
                    part.append(top)
                    if top == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def check(kind, edges, layer_of, names, faults, example=None):
    for part in cycles(edges, layer_of):
        faults.append(f"{kind}: cycle between {', '.join(part)}")
    for src in sorted(edges):
        for dst in sorted(edges[src]):
            if layer_of[dst] > layer_of[src]:
                where = ""
                if example and (src, dst) in example:
                    where = " ({} includes {})".format(*example[(src, dst)])
                faults.append(f"{kind}: {src} ({names[layer_of[src]]}) uses {dst}, "
                              f"a higher layer ({names[layer_of[dst]]}){where}")


def closure_of(links):
    """A function that gives the libraries a library links, directly or through others."""
    def closure(lib):
        seen, todo = set(), [lib]
        while todo:
            for dst in links.get(todo.pop(), ()):
                if dst not in seen:
                    seen.add(dst)
                    todo.append(dst)
        return seen
    return closure


def unlinked(includes, links, example, faults):
    """An include of a library that is not linked (directly or through others) would not build."""
    closure = closure_of(links)
    for src in sorted(includes):
        for dst in sorted(includes[src] - closure(src)):
            faults.append("include: {} includes {} of {}, which it does not link".format(
                example[(src, dst)][0], example[(src, dst)][1], dst))


def archives(build, libraries):
    """Returns {library: path of its static archive} for the libraries the build made."""
    found = {}
    for folder, subfolders, names in os.walk(build):
        for name in names:
            if name.startswith("lib") and name.endswith(".a") and name[3:-2] in libraries:
                found.setdefault(name[3:-2], os.path.join(folder, name))
    return found


def nm(path, *options):
    result = subprocess.run(["nm", "-P", *options, path], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"check-layers: nm failed on {path}: {result.stderr.strip()}")
    return result.stdout.splitlines()


def symbol_faults(build, layer_of, names, links, faults):
    """Symbols an archive uses and only libraries outside its links define: a call around the links.

    Only strong definitions count (code, data, read-only data): inline functions and template
    instances are weak and defined wherever they are used."""
    made = archives(build, layer_of)
    defined = collections.defaultdict(set)
    used = {}
    # nm runs as processes of their own, so a pool of threads reads the archives side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        definitions = {lib: pool.submit(nm, path, "--defined-only", "-g") for lib, path in made.items()}
        uses = {lib: pool.submit(nm, path, "-u") for lib, path in made.items()}
        for lib in sorted(made):
            for line in definitions[lib].result():
                fields = line.split()
                if len(fields) >= 2 and fields[1] in "TDBRGS":
                    defined[fields[0]].add(lib)
            used[lib] = {line.split()[0] for line in uses[lib].result() if line.strip()}
    closure = closure_of(links)
    seen = set()
    for lib in sorted(used):
        reachable = closure(lib) | {lib}
        for symbol in sorted(used[lib]):
            owners = defined.get(symbol)
            if not owners or owners & reachable:
                continue
            for owner in sorted(owners):
                if (lib, owner) in seen:
                    continue
                seen.add((lib, owner))
                if layer_of[owner] > layer_of[lib]:
                    faults.append(f"symbol: {lib} ({names[layer_of[lib]]}) uses {symbol} of {owner}, "
                                  f"a higher layer ({names[layer_of[owner]]})")
                else:
                    faults.append(f"symbol: {lib} uses {symbol} of {owner}, which it does not link")
    return len(made)


TABLE_START = "<!-- library-table -->"
TABLE_END = "<!-- /library-table -->"


def library_table(names, layer_of, files, links, folder_of):
    """The markdown table of the libraries, top layer first: layer, library, folder, links."""
    rows = ["| layer | library | folder | links (product libraries) |", "|---|---|---|---|"]
    for index in reversed(range(len(names))):
        for lib in sorted(l for l, i in layer_of.items() if i == index):
            folders = [folder_of.get(lib, "") or "."] if lib in folder_of else \
                sorted({os.path.dirname(f) or "." for f in files.get(lib, [])})
            uses = ", ".join(f"`{d}`" for d in sorted(links.get(lib, ()), key=lambda d: (-layer_of[d], d)))
            rows.append("| {} | `{}` | {} | {} |".format(
                names[index], lib, ", ".join(f"`{f}`" for f in folders), uses or "-"))
    return "\n".join(rows) + "\n"


def docs_table(path, table, write, faults):
    text = open(path, encoding="utf-8").read()
    if TABLE_START not in text or TABLE_END not in text:
        faults.append(f"docs: {path} has no {TABLE_START} ... {TABLE_END} block")
        return
    head, rest = text.split(TABLE_START, 1)
    _, tail = rest.split(TABLE_END, 1)
    wanted = head + TABLE_START + "\n" + table + TABLE_END + tail
    if wanted == text:
        return
    if write:
        with open(path, "w", encoding="utf-8") as out:
            out.write(wanted)
        print(f"check-layers: wrote the library table into {path}")
    else:
        faults.append(f"docs: the library table of {path} is not the build's "
                      "(scripts/check-layers.py --build build --docs FILE --write-docs remakes it)")


SOURCE_FILE = (".h", ".hpp", ".cpp", ".cc", ".c")


def app_object_faults(path, source, faults):
    """Files under the rule's folders that name the rule's object without a line in the rule."""
    if not os.path.isfile(path):
        return
    shown = os.path.relpath(path, source) if path.startswith(source + os.sep) else path
    rule = os.path.splitext(os.path.basename(path))[0]
    name, folders, listed = None, [], []
    instead = "the services it uses (src/app/services/AppServices.h) instead of the application object"
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("name:"):
            name = line[len("name:"):].strip()
        elif line.startswith("folder:"):
            folders.append(os.path.normpath(line[len("folder:"):].strip()))
        elif line.startswith("instead:"):
            instead = line[len("instead:"):].strip()
        else:
            listed.append((os.path.normpath(line), number))
    if not name or not folders:
        faults.append(f"{rule}: {shown} names no object or no folder")
        return
    word = re.compile(r"\b" + re.escape(name) + r"\b")
    naming = set()
    for top in folders:
        for folder, subfolders, files_here in os.walk(os.path.join(source, top)):
            subfolders.sort()
            for file_name in files_here:
                if not file_name.endswith(SOURCE_FILE):
                    continue
                full = os.path.join(folder, file_name)
                if word.search(open(full, encoding="utf-8", errors="replace").read()):
                    naming.add(os.path.relpath(full, source))
    paths = [entry for entry, _ in listed]
    if paths != sorted(paths):
        faults.append(f"{rule}: {shown}: the files not yet converted are not sorted")
    for entry, number in listed:
        if entry not in naming:
            faults.append(f"{rule}: {shown}:{number}: {entry} no longer names {name}: remove its line")
    for entry in sorted(naming - set(paths)):
        faults.append(f"{rule}: {entry} names {name}: give it {instead}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="a configured build folder")
    parser.add_argument("--layers", default=os.path.join(here, "..", "cmake", "layers.txt"))
    parser.add_argument("--source", default=os.path.join(here, ".."))
    parser.add_argument("--public", help="the list of public headers (default: cmake/public-headers.txt "
                        "under --source)")
    parser.add_argument("--graph", help="a graph from cmake --graphviz (made when not given)")
    parser.add_argument("--docs", help="a page whose library table must be the build's")
    parser.add_argument("--write-docs", action="store_true", help="write the table into --docs")
    parser.add_argument("--symbols", action="store_true",
                        help="also check the symbols of the built archives (after a build)")
    parser.add_argument("--app-object", action="append", help="a rule of the folders that may not name an "
                        "object, repeatable (default: every cmake/*-object.txt under --source)")
    args = parser.parse_args()

    source = os.path.abspath(args.source)
    names, layer_of, layer_folders = read_layers(args.layers)
    files = read_manifest(os.path.join(args.build, "layers", "manifest.txt"), source)
    faults = []
    for lib in sorted(files):
        if lib not in layer_of:
            faults.append(f"layers: {lib} has no layer in {args.layers}")
            layer_of[lib] = len(names)
    names.append("(none)")
    for lib in sorted(set(layer_of) - set(files)):
        del layer_of[lib]  # listed for a build that does not make it (a sanitizer tree)

    links = declared_edges(args.build, args.graph, layer_of)
    check("link", links, layer_of, names, faults)
    edges, example = include_edges(files, source, faults)
    check("include", edges, layer_of, names, faults, example)
    unlinked(edges, links, example, faults)
    folders_path = os.path.join(args.build, "layers", "folders.txt")
    folders = read_folders(folders_path) if os.path.isfile(folders_path) else {}
    folder_faults(files, folders, faults)
    layer_folder_faults(folders, layer_of, names, layer_folders, faults)
    public_path = os.path.abspath(args.public or os.path.join(source, "cmake", "public-headers.txt"))
    programs = read_manifest(os.path.join(args.build, "layers", "programs.txt"), source) \
        if os.path.isfile(os.path.join(args.build, "layers", "programs.txt")) else {}
    private_faults(files, programs, read_public(public_path), public_path, source, faults)
    rules = args.app_object or sorted(glob.glob(os.path.join(source, "cmake", "*-object.txt")))
    for rule in rules:
        app_object_faults(os.path.abspath(rule), source, faults)
    if args.symbols:
        read = symbol_faults(args.build, layer_of, names, links, faults)
        if read == 0:
            faults.append(f"symbol: no archive of a product library under {args.build} (build first)")
    if args.docs:
        known = {lib: i for lib, i in layer_of.items() if i < len(names) - 1}
        docs_table(args.docs, library_table(names[:-1], known, files, links, folders), args.write_docs, faults)

    for folder, subfolders, names_here in os.walk(source):
        # Build trees and third-party code are not ours.
        subfolders[:] = [d for d in subfolders if d not in ("third_party", ".git") and
                         not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
        for name in names_here:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                path = os.path.join(folder, name)
                if "LINK_INTERFACE_MULTIPLICITY" in open(path, encoding="utf-8", errors="replace").read():
                    faults.append(f"link: {os.path.relpath(path, source)} sets LINK_INTERFACE_MULTIPLICITY, "
                                  "which only lets a cycle of libraries link")

    for fault in faults:
        print(fault)
    layers = len(names) - 1
    print(f"check-layers: {len(files)} libraries in {layers} layers, "
          f"{'no faults' if not faults else f'{len(faults)} faults'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
