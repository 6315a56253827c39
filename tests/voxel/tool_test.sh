#!/bin/sh
# floe-voxel: bake a recipe, describe the file, refuse bad recipes, files and usage.
# Usage: tool_test.sh FLOE_VOXEL FIXTURES_DIR
set -u
tool=$1
fixtures=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" bake "$fixtures/recipe.json" "$out/island.vox" >/dev/null || fail "bake of a good recipe"
info=$("$tool" info "$out/island.vox") || fail "info of the baked file"
echo "$info" | grep -q "samples: 35 x 13 x 35" || fail "info does not give the sample counts: $info"
echo "$info" | grep -q "triangles in" || fail "info does not give the triangles: $info"

err=$("$tool" bake "$fixtures/bad_recipe.json" "$out/bad.vox" 2>&1) && fail "a bad recipe was baked"
echo "$err" | grep -q 'bad_recipe.json: unknown key "hieght"' || fail "unclear recipe error: $err"
[ -e "$out/bad.vox" ] && fail "a bad recipe left a file"

head -c 40 "$out/island.vox" > "$out/cut.vox"
err=$("$tool" info "$out/cut.vox" 2>&1) && fail "a truncated file was read"
echo "$err" | grep -q "cut.vox: truncated" || fail "unclear file error: $err"

"$tool" frobnicate >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad usage should exit 2"
echo "floe-voxel tool test passed"
