#!/usr/bin/env python3
"""Fails, naming each one, on an #include that points up the layer list.

The layers, from the bottom: the library's pushwren/platform, pushwren/contracts,
pushwren/subscriptions, pushwren/bridge, pushwren/plugin, then the reference host in sim; inside
it the playground's rooms, from the bottom: invented, http (HTTP answers and the open
connections), tab, site, devices, push_api, server; then the playground's own files beside its
rooms (its commands), and last sim/main.cpp, which starts every command. A file belongs to the
longest layer that holds it. A source or header in one layer may include its own layer's files
and those of the layers below it, never one above. Usage: include_direction.py SOURCE_ROOT
"""
import pathlib
import re
import sys

PLAYGROUND_ROOMS = ["invented", "http", "tab", "site", "devices", "push_api", "server"]
LAYERS = (["pushwren/platform", "pushwren/contracts", "pushwren/subscriptions", "pushwren/bridge",
           "pushwren/plugin", "sim"]
          + [f"sim/playground/{room}" for room in PLAYGROUND_ROOMS]
          + ["sim/playground", "sim/main.cpp"])
RANK = {name: rank for rank, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".ipp"}


def layer_of(path: str):
    held = [layer for layer in LAYERS if path == layer or path.startswith(layer + "/")]
    return max(held, key=len) if held else None


def sources(root: pathlib.Path):
    found = set()
    for layer in LAYERS:
        place = root / layer
        candidates = [place] if place.is_file() else place.rglob("*")
        for source in candidates:
            if source.suffix in SUFFIXES and source.is_file():
                found.add(source.relative_to(root).as_posix())
    return sorted(found)


def upward_includes(root: pathlib.Path):
    for relative in sources(root):
        layer = layer_of(relative)
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(match.group(1))
            if target is not None and RANK[target] > RANK[layer]:
                yield f"{relative}:{number}: {layer}/ includes {match.group(1)} from {target}/, a layer above it"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    if not any((root / layer).exists() for layer in LAYERS):
        print(f"no layer directories under {root}", file=sys.stderr)
        return 2
    found = list(upward_includes(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up the layer list {' < '.join(LAYERS)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
