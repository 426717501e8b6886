#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a layer its own layer may not use.

The layers and their allowed dependencies are read from cmake/layers.cmake, the same list the
build links by. A layer may use itself and every layer it names, directly or through others.
Layers without Qt (all but platform, the io and ui folders and app) may include no Qt header.
"""
import os
import re
import sys


def read_layers(root):
    text = open(os.path.join(root, "cmake", "layers.cmake"), encoding="utf-8").read()
    block = re.search(r"set\(PROBAR_LAYERS(.*?)\)", text, re.S).group(1)
    layers = {}
    for entry in re.findall(r'"([^"]*)"', block):
        name, _, deps = entry.partition(":")
        layers[name] = deps.split()
    qt = set()
    for var in ("PROBAR_QT_LAYERS_CORE", "PROBAR_QT_LAYERS_WIDGETS"):
        qt.update(re.search(r"set\(%s([^)]*)\)" % var, text).group(1).split())
    return layers, qt


def closure(layers, name):
    seen, todo = {name}, [name]
    while todo:
        for dep in layers.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def layer_of(layers, path):
    """The layer of a path below src/ ("link/io/tcp_transport.h" -> "link/io")."""
    parts = path.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in layers:
            return name
        parts.pop()
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers, qt_layers = read_layers(root)
    src = os.path.join(root, "src")
    errors = []
    for folder, _, files in os.walk(src):
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(layers, rel)
            if own is None:
                errors.append("%s: not in any layer" % rel)
                continue
            allowed = closure(layers, own)
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if quoted and "/" in quoted.group(1):
                    target = layer_of(layers, quoted.group(1))
                    if target is not None and target not in allowed:
                        errors.append('src/%s:%d: layer "%s" may not include "%s" (layer "%s")'
                                      % (rel, number, own, quoted.group(1), target))
                angled = re.match(r"\s*#\s*include\s+<(Q[A-Za-z]*)[>/]", line)
                if angled and own not in qt_layers:
                    errors.append('src/%s:%d: layer "%s" is standard C++ only, but includes <%s>'
                                  % (rel, number, own, angled.group(1)))
    for error in errors:
        print(error)
    if errors:
        print("%d include(s) cross the layers (allowed dependencies: cmake/layers.cmake)" % len(errors))
        return 1
    print("layers hold: %d layers checked" % len(layers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
