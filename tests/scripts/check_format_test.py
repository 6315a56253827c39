#!/usr/bin/env python3
"""scripts/check-format on a small repository: it lists each badly formatted file and the fix."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

GOOD = "int Twice(int x) {\n    return 2 * x;\n}\n"
BAD = "int   Twice( int x ){ return 2*x; }\n"


class CheckFormatTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        os.makedirs(os.path.join(self.root, "scripts"))
        script = os.path.join(ROOT, "scripts", "check-format")
        shutil.copy(script, os.path.join(self.root, "scripts"))
        shutil.copy(os.path.join(ROOT, ".clang-format"), self.root)
        subprocess.run(["git", "init", "-q", self.root], check=True)

    def write_tracked(self, files):
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        subprocess.run(["git", "add", "."], cwd=self.root, check=True)

    def check(self):
        r = subprocess.run(["bash", os.path.join(self.root, "scripts", "check-format")],
                           capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr

    def test_formatted_tree_passes(self):
        self.write_tracked({"a/good.cpp": GOOD, "a/good.hpp": "#pragma once\n" + GOOD})
        code, out = self.check()
        self.assertEqual(code, 0, out)

    def test_offenders_are_listed_with_the_fix(self):
        self.write_tracked({"a/good.cpp": GOOD, "a/bad.cpp": BAD, "b/bad.hpp": BAD})
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn("  a/bad.cpp\n", out)
        self.assertIn("  b/bad.hpp\n", out)
        self.assertNotIn("good.cpp", out)
        self.assertIn("clang-format -i a/bad.cpp b/bad.hpp", out)

    def test_untracked_and_deleted_files_are_not_checked(self):
        self.write_tracked({"a/good.cpp": GOOD, "a/gone.cpp": GOOD})
        os.remove(os.path.join(self.root, "a/gone.cpp"))
        with open(os.path.join(self.root, "a/scratch.cpp"), "w") as f:
            f.write(BAD)
        code, out = self.check()
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
