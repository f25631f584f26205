#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

The layers and what each may include are listed below; a folder always may
include itself. Tests, benchmarks and examples may include anything.
Usage: check_layers.py ROOT [STAMP]
"""
import os
import re
import sys

# Longest prefix wins.
LAYERS = {
    'platform/': 'platform',
    'vst/': 'vst',
    'document/archive/': 'archive',
    'registry/': 'registry',
    'document/': 'document',
    'engine/construction/': 'construction',
    'engine/': 'engine',
    'dsp/': 'dsp',
    'editor/backends/': 'editor_backends',
    'editor/': 'editor',
    'plugins/': 'plugins',
    'shell/': 'shell',
    'tools/': 'tools',
}

ALLOWED = {
    'platform': set(),
    'vst': {'platform'},
    'archive': set(),
    'registry': {'archive'},
    'document': {'archive', 'registry', 'platform'},
    'engine': {'registry'},
    # Sample players read files through the registry's file services, which
    # hand out archive byte sources.
    'dsp': {'engine', 'registry', 'archive'},
    'construction': {'engine', 'registry', 'document', 'archive'},
    'editor': {'archive', 'registry', 'document', 'engine', 'dsp'},
    'editor_backends': {'editor', 'archive', 'registry', 'document', 'engine', 'dsp', 'platform', 'vst'},
    'plugins': {'archive', 'registry', 'document', 'engine', 'dsp', 'vst', 'platform'},
    'shell': None,  # anything
    'tools': None,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    best = None
    for prefix, layer in LAYERS.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return best[1] if best else None


def main():
    root = sys.argv[1]
    problems = []
    for top in sorted(set(p.split('/')[0] for p in LAYERS)):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(('.h', '.cpp', '.c')):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                own = layer_of(rel)
                allowed = ALLOWED.get(own)
                if allowed is None:
                    continue
                with open(full, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = layer_of(m.group(1))
                    if target is None or target == own or target in allowed:
                        continue
                    line = text.count('\n', 0, m.start()) + 1
                    problems.append(f'{rel}:{line}: the {own} layer may not include "{m.group(1)}" ({target})')
    if problems:
        print('layer check failed: a lower layer includes a higher one', file=sys.stderr)
        for p in problems:
            print('  ' + p, file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        with open(sys.argv[2], 'w') as f:
            f.write('ok\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
