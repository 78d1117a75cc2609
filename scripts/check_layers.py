#!/usr/bin/env python3
"""Checks that every layer includes only its own headers and those of the layers it lists.

A layer is a folder whose CMakeLists.txt calls ov_add_layer(ov_<name> DEPS ov_<a> ov_<b> ...);
its files (platform subfolders included) may include "<name>/...", "<a>/...", "<b>/..." and the
generated "ov/..." headers. Any other project header is a wrong include: printed with its file
and line, and the exit status is 1. Usage: check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

LAYER_CALL = re.compile(r"ov_add_layer\(\s*ov_(\w+)((?:\s+[^)]*)?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.M)


def layers_of(root):
    """{layer folder: set of folders it may include}, from each layer's CMakeLists.txt."""
    allowed = {}
    for folder in sorted(os.listdir(root)):
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        for name, args in LAYER_CALL.findall(open(cmake).read()):
            words = args.split()
            deps = set()
            if "DEPS" in words:
                for word in words[words.index("DEPS") + 1:]:
                    if not word.startswith("ov_"):
                        break
                    deps.add(word[3:])
            allowed.setdefault(name, {name, "ov"}).update(deps)
    return allowed


def wrong_includes(root, allowed):
    project_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    for layer, may_include in sorted(allowed.items()):
        for dirpath, _, files in os.walk(os.path.join(root, layer)):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, file)
                text = open(path, encoding="utf-8", errors="replace").read()
                for match in INCLUDE.finditer(text):
                    folder = match.group(1)
                    if folder in project_folders and folder not in may_include:
                        line = text.count("\n", 0, match.start()) + 1
                        yield "%s:%d: layer %s includes %s/ but does not depend on it" % (
                            os.path.relpath(path, root), line, layer, folder)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    allowed = layers_of(root)
    if not allowed:
        print("check_layers: no layers found under " + root)
        return 1
    problems = list(wrong_includes(root, allowed))
    for problem in problems:
        print(problem)
    print("check_layers: %d layers, %d wrong includes" % (len(allowed), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
