#!/usr/bin/env python3
"""scripts/check-deps on a small tree: each broken rule is caught and named, a clean tree passes."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-deps")

DOC = """# Architecture

| layer | may include |
|---|---|
| engine | — (the service table) |
| game | engine, GLM |
| apps | game, engine |
| tests | apps, game, engine, GoogleTest |

| service | public headers | may include | provides |
|---|---|---|---|
| core | `core.hpp`, `math.hpp` | GLM | objects |
| data | `data.hpp` | core | loading |
| voxel | `voxel.hpp`, `voxel_grid.hpp` | core, data, GLM | volumes |
| voxel/voxel_grid.hpp | — | core/math.hpp, GLM | the pure grid |

| game folder | may include |
|---|---|
| . | core, player |
| core | — |
| player | core |

| library | include paths |
|---|---|
| GLM | `glm/` |
| GLFW | `GLFW/` |
| GoogleTest | `gtest/` |
"""

TREE = {
    "engine/core/core.hpp": '#include "engine/core/math.hpp"\n',
    "engine/core/math.hpp": "#include <glm/glm.hpp>\n",
    "engine/core/core.cpp": '#include "engine/core/core.hpp"\n#include <vector>\n',
    "engine/data/data.hpp": '#include "engine/core/core.hpp"\n',
    "engine/data/data.cpp": '#include "engine/data/data.hpp"\n',
    "engine/voxel/voxel.hpp": '#include "engine/data/data.hpp"\n'
    '#include "engine/voxel/voxel_grid.hpp"\n',
    "engine/voxel/voxel_grid.hpp": '#include "engine/core/math.hpp"\n',
    "engine/voxel/voxel_tables.hpp": "#pragma once\n",
    "engine/voxel/voxel_grid.cpp": '#include "engine/voxel/voxel_grid.hpp"\n'
    '#include "engine/voxel/voxel_tables.hpp"\n',
    "game/core/Game.hpp": '#include "engine/data/data.hpp"\n',
    "game/player/Player.cpp": '#include "game/core/Game.hpp"\n#include <glm/vec3.hpp>\n',
    "game/boot.cpp": '#include "game/player/Player.hpp"\n',
    "game/player/Player.hpp": '#include "engine/voxel/voxel.hpp"\n',
    "apps/main.cpp": '#include "game/core/Game.hpp"\n',
    "tests/voxel/fixture.hpp": "#pragma once\n",
    "tests/voxel/grid_test.cpp": '#include <gtest/gtest.h>\n#include "fixture.hpp"\n'
    '#include "engine/voxel/voxel_tables.hpp"\n',
}

# (what is broken, the file added or replaced, its text, the lines expected in the answer)
FILE_CASES = [
    ("engine includes game", "engine/core/core.cpp",
     '#include <vector>\n#include "game/core/Game.hpp"\n',
     ["engine/core/core.cpp:2: ", "engine/ never includes game/"]),
    ("service beyond its row", "engine/data/data.cpp", '#include "engine/voxel/voxel.hpp"\n',
     ["engine/data/data.cpp:1: ", "row 'data' allows only core"]),
    ("file row stricter than its service", "engine/voxel/voxel_grid.hpp",
     '#include "engine/data/data.hpp"\n',
     ["voxel_grid.hpp:1: ", "row 'voxel/voxel_grid.hpp' allows only core/math.hpp"]),
    ("file row and an unlisted sibling", "engine/voxel/voxel_grid.hpp",
     '#include "engine/voxel/voxel_tables.hpp"\n',
     ["voxel_grid.hpp:1: ", "row 'voxel/voxel_grid.hpp' allows only"]),
    ("library of a file row", "engine/voxel/voxel_grid.hpp", "#include <GLFW/glfw3.h>\n",
     ["voxel_grid.hpp:1: ", "GLFW is not allowed for service table row 'voxel/voxel_grid.hpp'"]),
    ("private header from outside", "game/player/Player.cpp",
     '#include "engine/voxel/voxel_tables.hpp"\n',
     ["game/player/Player.cpp:1: ", "not a public header of voxel"]),
    ("another service's tests stay outside", "tests/core/core_test.cpp",
     '#include "engine/voxel/voxel_tables.hpp"\n',
     ["tests/core/core_test.cpp:1: ", "not a public header of voxel"]),
    ("game folder against its row", "game/core/Game.cpp", '#include "game/player/Player.hpp"\n',
     ["game/core/Game.cpp:1: ", "game folder table row 'core' allows only nothing"]),
    ("game includes apps", "game/player/Player.cpp", '#include "apps/main.cpp"\n',
     ["game/player/Player.cpp:1: ", "game/ never includes apps/"]),
    ("library outside its layer", "game/core/Game.cpp", "#include <GLFW/glfw3.h>\n",
     ["game/core/Game.cpp:1: ", "GLFW is not allowed"]),
    ("new game folder without a row", "game/feel/Feel.cpp", '#include "engine/core/core.hpp"\n',
     ["game/feel: has no row in the game folder table"]),
    ("new engine folder without a row", "engine/fx/fx.cpp", "#include <vector>\n",
     ["engine/fx: has no row in the service table"]),
    ("include of a missing file", "apps/main.cpp", '#include "game/core/Gone.hpp"\n',
     ["apps/main.cpp:1: ", "no such file"]),
]

# (what is wrong in the table, text replaced in the doc, its replacement, expected line)
DOC_CASES = [
    ("an unknown service", "| core, data, GLM |", "| core, dta, GLM |",
     "'dta' is not a known name"),
    ("a missing public header", "`voxel.hpp`, `voxel_grid.hpp`", "`voxel.hpp`, `voxels.hpp`",
     "public header engine/voxel/voxels.hpp is missing"),
    ("game folders that include each other", "| core | — |", "| core | player |",
     "the game folder rows make a cycle (core -> player -> core)"),
]


def run_check(files, doc):
    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["git", "init", "-q", root], check=True)
        for path, text in {"docs/architecture.md": doc, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        r = subprocess.run(
            [sys.executable, SCRIPT, "--root", root], capture_output=True, text=True
        )
        return r.returncode, r.stdout + r.stderr


class CheckDepsTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_check(TREE, DOC)
        self.assertEqual(code, 0, out)

    def test_each_broken_rule_is_named(self):
        for what, path, text, expected in FILE_CASES:
            with self.subTest(what):
                code, out = run_check({**TREE, path: text}, DOC)
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)
                # One fault gives one line and the summary, not a cascade.
                self.assertEqual(len(out.strip().splitlines()), 2, out)

    def test_table_faults_are_named(self):
        for what, old, new, expected in DOC_CASES:
            with self.subTest(what):
                self.assertIn(old, DOC)
                code, out = run_check(TREE, DOC.replace(old, new))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
