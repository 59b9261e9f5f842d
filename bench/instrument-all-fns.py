#!/usr/bin/env python3
"""Gives every function with a body in the Rust files under DIR the attribute ATTR.

Skipped: `const fn`s (the attribute refuses them), functions without a body, and
functions inside macro definitions or macro calls (their tokens are not items until
the macro expands). Prints how many functions were given the attribute.

usage: instrument-all-fns.py DIR ATTR
"""
import os
import re
import sys

TOKEN = re.compile(
    r"""(?P<ws>\s+)
      | (?P<comment>//[^\n]*|/\*)
      | (?P<rawstr>b?r(?P<hashes>\#*)")
      | (?P<str>b?"(?:\\.|[^"\\])*")
      | (?P<char>b?'(?:\\.|[^'\\])')
      | (?P<lifetime>'[A-Za-z_][A-Za-z0-9_]*)
      | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
      | (?P<num>[0-9][A-Za-z0-9_.]*)
      | (?P<punct>.)""",
    re.S | re.X,
)
QUALIFIERS = {"pub", "async", "unsafe", "extern", "default", "const"}


def tokens(src):
    """(kind, text, offset) for every token; comments and whitespace left out."""
    i = 0
    while i < len(src):
        m = TOKEN.match(src, i)
        kind = m.lastgroup if m.lastgroup != "hashes" else "rawstr"
        if m.group("comment") == "/*":
            depth, j = 1, i + 2
            while depth and j < len(src):
                if src.startswith("/*", j):
                    depth, j = depth + 1, j + 2
                elif src.startswith("*/", j):
                    depth, j = depth - 1, j + 2
                else:
                    j += 1
            i = j
            continue
        if m.group("rawstr"):
            end = src.index('"' + m.group("hashes"), m.end())
            yield ("str", src[i:end + 1 + len(m.group("hashes"))], i)
            i = end + 1 + len(m.group("hashes"))
            continue
        if kind not in ("ws", "comment"):
            yield (kind, m.group(0), i)
        i = m.end()


def insertion_points(src):
    return [offset for offset, _, _ in functions(src)]


def functions(src):
    """(offset where the attribute goes, the tokens, index of the `fn` token) for
    every function that gets the attribute."""
    toks = list(tokens(src))
    points = []
    macro_depth = 0  # open groups that belong to macro definitions or calls
    stack = []  # for each open group: whether it is a macro's
    for k, (kind, text, offset) in enumerate(toks):
        if text in "([{" and kind == "punct":
            prev = toks[k - 1][1] if k else ""
            prev2 = toks[k - 2][1] if k > 1 else ""
            in_macro = prev == "!" or (toks[k - 2][1] == "!" if k > 1 and toks[k - 1][0] == "ident" else False)
            in_macro = in_macro or prev2 == "macro_rules"
            stack.append(in_macro)
            macro_depth += in_macro
        elif text in ")]}" and kind == "punct":
            if stack:
                macro_depth -= stack.pop()
        elif kind == "ident" and text == "fn" and macro_depth == 0:
            if k + 1 >= len(toks) or toks[k + 1][0] != "ident":
                continue  # a function pointer type
            start, j, is_const = k, k - 1, False
            while j >= 0:
                t = toks[j]
                if t[1] in QUALIFIERS:
                    is_const |= t[1] == "const"
                    start, j = j, j - 1
                elif t[0] == "str" and j > 0 and toks[j - 1][1] == "extern":
                    start, j = j, j - 1
                elif t[1] == ")" and j > 2 and toks[j - 2][1] == "(" and toks[j - 3][1] == "pub":
                    start, j = j - 3, j - 4  # pub(crate), pub(super)
                elif t[1] == ")" and j > 4 and toks[j - 4][1] == "(" and toks[j - 5][1] == "pub":
                    start, j = j - 5, j - 6  # pub(in path)
                else:
                    break
            if is_const or not has_body(toks, k):
                continue
            points.append((toks[start][2], toks, k))
    return points


def has_body(toks, k):
    """Whether the function whose `fn` is toks[k] has a body rather than `;`."""
    depth = 0
    for kind, text, _ in toks[k + 1:]:
        if kind != "punct":
            continue
        if text in "([":
            depth += 1
        elif text in ")]":
            depth -= 1
        elif depth == 0 and text == "{":
            return True
        elif depth == 0 and text == ";":
            return False
    return False


def main():
    root, attr = sys.argv[1], sys.argv[2]
    total = 0
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(".rs") or name == "build.rs":
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                src = f.read()
            points = insertion_points(src)
            for at in reversed(points):
                src = src[:at] + attr + " " + src[at:]
            with open(path, "w", encoding="utf-8") as f:
                f.write(src)
            total += len(points)
    print(total)


if __name__ == "__main__":
    main()
