#!/usr/bin/env python3
"""The layer check refuses an include from a lower layer to a higher one and
accepts the allowed directions (run by CTest)."""
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]


def check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        return subprocess.run([sys.executable, script, root], capture_output=True, text=True)


cases = [
    ({'engine/a.h': '#include "editor/view/b.h"\n', 'editor/view/b.h': ''}, 1),
    ({'dsp/f/a.cpp': '#include "document/model/b.h"\n', 'document/model/b.h': ''}, 1),
    ({'registry/a.h': '#include "engine/b.h"\n', 'engine/b.h': ''}, 1),
    ({'engine/a.h': '#include "platform/b.h"\n', 'platform/b.h': ''}, 1),
    ({'dsp/f/a.cpp': '#include "engine/b.h"\n#include "registry/c.h"\n', 'engine/b.h': '', 'registry/c.h': ''}, 0),
    ({'engine/construction/a.cpp': '#include "document/model/b.h"\n', 'document/model/b.h': ''}, 0),
    ({'shell/a.cpp': '#include "editor/b.h"\n#include "dsp/c.h"\n', 'editor/b.h': '', 'dsp/c.h': ''}, 0),
]
failed = 0
for files, expected in cases:
    result = check(files)
    if result.returncode != expected:
        failed += 1
        print(f'FAIL {sorted(files)}: exit {result.returncode}, expected {expected}\n{result.stderr}')
print(f'{len(cases) - failed} of {len(cases)} cases as expected')
sys.exit(1 if failed else 0)
