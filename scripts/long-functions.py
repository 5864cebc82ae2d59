#!/usr/bin/env python3
"""Lists the product's function bodies longer than a number of lines, longest first.

A function is counted from the line its name is on to the line of its closing brace, as a reader
sees it. The C++ sources are read by a small tokenizer (comments, string and character literals,
raw strings, digit separators and preprocessor lines set aside) and a brace matcher: a brace at
namespace or class scope that follows a parameter list opens a function body; a lambda or a local
class inside a body counts as part of it. Build trees, third-party code and tests are left out.

    scripts/long-functions.py [--min 80] [--root .] [folder...]
"""

import argparse
import os
import re
import sys

SKIPPED_DIRS = {"third_party", "tests", ".git", ".cache", "__pycache__"}
SOURCE_EXTENSIONS = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".mm")
TYPE_KEYWORDS = {"class", "struct", "union", "enum", "namespace"}
NOT_A_NAME = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof",
              "noexcept", "static_assert", "__attribute__", "alignas"}

TOKEN = re.compile(
    r"""
    (?P<newline>\n)
  | (?P<space>[ \t\r\f\v]+)
  | (?P<linecomment>//[^\n]*)
  | (?P<blockcomment>/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\()
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<scope>::)
  | (?P<punct>.)
    """,
    re.VERBOSE | re.DOTALL,
)


def tokens(text):
    """Yields (kind, value, line) for the tokens that matter to the brace matcher."""
    line = 1
    at = 0
    at_line_start = True
    length = len(text)
    while at < length:
        if at_line_start:
            # A preprocessor line, with its continuations, is not code the matcher reads.
            match = re.match(r"[ \t]*#", text[at:at + 256])
            if match:
                end = at
                while True:
                    newline = text.find("\n", end)
                    if newline < 0:
                        newline = length
                        break
                    if text[newline - 1] != "\\":
                        break
                    end = newline + 1
                    line += 1
                # A block comment opened on the directive runs on past its line.
                comment = text.find("/*", at, newline)
                if comment >= 0 and text.find("*/", comment, newline) < 0:
                    closing = text.find("*/", comment)
                    closing = length if closing < 0 else closing + 2
                    line += text.count("\n", newline, closing)
                    newline = text.find("\n", closing)
                    newline = length if newline < 0 else newline
                at = newline
                at_line_start = False
                continue
        match = TOKEN.match(text, at)
        kind = match.lastgroup
        if kind == "delim":
            kind = "raw"
        value = match.group(0)
        if kind == "raw":
            closing = text.find(")" + match.group("delim") + '"', match.end())
            end = length if closing < 0 else closing + len(match.group("delim")) + 2
            value = text[at:end]
            yield "string", value, line
            line += value.count("\n")
            at = end
            at_line_start = False
            continue
        at = match.end()
        if kind == "newline":
            line += 1
            at_line_start = True
            continue
        if kind in ("space", "linecomment"):
            continue
        if kind == "blockcomment":
            line += value.count("\n")
            continue
        at_line_start = False
        yield kind, value, line


def functions(text):
    """Yields (name, first line, last line) for every function body at namespace or class scope."""
    # The scopes that hold declarations: ("namespace"|"class", header tokens since the last
    # declaration ended there).
    stack = [["namespace", []]]
    body = None  # (name, first line, depth) while inside a function body
    depth = 0
    for kind, value, line in tokens(text):
        if body is not None:
            if value == "{":
                depth += 1
            elif value == "}":
                depth -= 1
                if depth == 0:
                    yield body[0], body[1], line
                    body = None
            continue
        header = stack[-1][1]
        if value in (";",):
            stack[-1][1] = []
            continue
        if value == "}":
            if len(stack) > 1:
                stack.pop()
            stack[-1][1] = []
            continue
        if value == "{":
            name, first = classify(header)
            if name == "<scope-namespace>" or name == "<scope-class>":
                stack.append(["namespace" if name == "<scope-namespace>" else "class", []])
            elif name is not None:
                body = (name, first, 0)
                depth = 1
                stack[-1][1] = []
            else:
                # A brace initialiser (or a constructor's member initialiser `name{...}`): read
                # over whole, and the declaration goes on after it.
                header.append(("brace", "{...}", line))
                body = ("<init>", line, 0)
                depth = 1
            continue
        if value == ":" and stack[-1][0] == "class" and header and header[-1][1] in (
                "public", "private", "protected", "slots", "signals", "Q_SLOTS", "Q_SIGNALS"):
            stack[-1][1] = []
            continue
        header.append((kind, value, line))


QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile", "try"}


def without_template(values):
    """`values` past a leading template<...> parameter list."""
    while values and values[0] == "template" and len(values) > 1 and values[1] == "<":
        level = 0
        for index in range(1, len(values)):
            if values[index] == "<":
                level += 1
            elif values[index] == ">":
                level -= 1
                if level == 0:
                    values = values[index + 1:]
                    break
        else:
            return []
    return values


def classify(header):
    """What a '{' after `header` opens: a scope, a function body (its name and line) or neither."""
    all_values = [value for _, value, _ in header]
    values = without_template(all_values)
    offset = len(all_values) - len(values)
    if not values:
        return None, 0
    if values[0] == "extern" and len(values) == 2 and values[1].startswith('"'):
        return "<scope-namespace>", 0
    if values[0] == "namespace" or (values[0] == "inline" and values[1:2] == ["namespace"]):
        return "<scope-namespace>", 0
    # The first parenthesis at the header's top level opens the parameter list.
    open_at = values.index("(") if "(" in values else None
    head = values[:open_at] if open_at is not None else values
    if "=" in head and "operator" not in head:
        return None, 0  # an initialiser: `T name = {...}`
    for word in ("class", "struct", "union", "enum"):
        if word in head and open_at is None:
            return ("<scope-class>" if word != "enum" else None), 0
    if open_at is None:
        return None, 0
    depth = 0
    close_at = None
    for index in range(open_at, len(values)):
        if values[index] == "(":
            depth += 1
        elif values[index] == ")":
            depth -= 1
            if depth == 0:
                close_at = index
                break
    if close_at is None:
        return None, 0
    tail = values[close_at + 1:]
    last = values[-1]
    if last.isidentifier() and last not in QUALIFIERS:
        # After a constructor's ":" an identifier before '{' names a member initialised by braces;
        # without a trailing return type ("-> T") it is not a function either.
        arrow = any(tail[i] == "-" and tail[i + 1] == ">" for i in range(len(tail) - 1))
        if ":" in tail or not arrow:
            return None, 0
    elif last == ">" and ":" in tail:
        return None, 0  # a member of a template type initialised by braces
    # The name before the parameter list: f, Class::f, ~Class, Class<T>::f, operator== ...
    end = open_at
    index = end - 1
    for back in range(end - 1, max(-1, end - 4), -1):
        if values[back] == "operator":
            index = back
            break
    if index < 0 or values[index] in NOT_A_NAME or not (
            values[index].isidentifier() or values[index] == "operator"):
        return None, 0
    start = index
    while start - 1 >= 0 and values[start - 1] in ("::", "~"):
        start -= 1
        if values[start] == "::" and start - 1 >= 0:
            if values[start - 1].isidentifier():
                start -= 1
            elif values[start - 1] == ">":
                level = 0
                position = start - 1
                while position >= 0:
                    if values[position] == ">":
                        level += 1
                    elif values[position] == "<":
                        level -= 1
                        if level == 0:
                            break
                    position -= 1
                start = max(0, position - 1)
    name = "".join(values[start:end])
    return name, header[start + offset][2]


def product_files(root, folders):
    for folder in folders:
        start = os.path.join(root, folder)
        if os.path.isfile(start):
            yield start
            continue
        for directory, subdirs, files in os.walk(start):
            subdirs[:] = sorted(d for d in subdirs if d not in SKIPPED_DIRS and not d.startswith("build"))
            for file in sorted(files):
                if file.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(directory, file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--min", type=int, default=80, help="list bodies of more lines than this")
    parser.add_argument("--root", default=".", help="the repository's folder")
    parser.add_argument("folders", nargs="*", help="folders or files under the root (default: all)")
    options = parser.parse_args()
    root = os.path.abspath(options.root)
    folders = options.folders or sorted(
        entry for entry in os.listdir(root)
        if os.path.isdir(os.path.join(root, entry)) and entry not in SKIPPED_DIRS
        and not entry.startswith(".") and not entry.startswith("build"))
    found = []
    for path in product_files(root, folders):
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
        for name, first, last in functions(text):
            if name == "<init>":
                continue
            lines = last - first + 1
            if lines > options.min:
                found.append((lines, os.path.relpath(path, root), first, name))
    for lines, path, first, name in sorted(found, key=lambda item: (-item[0], item[1], item[2])):
        print(f"{lines:5d}  {path}:{first}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
