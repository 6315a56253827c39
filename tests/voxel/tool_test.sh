#!/bin/sh
# floe-voxel: bake a recipe and a shape of several, describe the file, refuse bad recipes, files
# and usage; every stored island shape of the game is what its recipe bakes.
# Usage: tool_test.sh FLOE_VOXEL FIXTURES_DIR ISLANDS_DIR
set -u
tool=$1
fixtures=$2
islands=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" bake "$fixtures/recipe.json" "$out/island.vox" >/dev/null || fail "bake of a good recipe"
info=$("$tool" info "$out/island.vox") || fail "info of the baked file"
echo "$info" | grep -q "samples: 35 x 13 x 35" || fail "info does not give the sample counts: $info"
echo "$info" | grep -q "triangles in" || fail "info does not give the triangles: $info"

"$tool" bake "$fixtures/shape_recipe.json" "$out/shape.vox" >/dev/null || fail "bake of a shape"
info=$("$tool" info "$out/shape.vox") || fail "info of the baked shape"
# Two islands of radius 8 + 1 + 3 samples of margin, 9 either side of the centre.
echo "$info" | grep -q "samples: 43 x 11 x 43" || fail "the shape's grid is not centred: $info"
err=$("$tool" bake "$fixtures/bad_shape.json" "$out/bad_shape.vox" 2>&1) && fail "a bad shape was baked"
echo "$err" | grep -q 'bad_shape.json: cuts\[0\]: an added slab is a Box or a RoundedBox' ||
  fail "unclear shape error: $err"

for recipe in "$islands"/*.json; do
  [ -e "$recipe" ] || continue
  stored="${recipe%.json}.vox"
  "$tool" bake "$recipe" "$out/again.vox" >/dev/null || fail "bake of $recipe"
  cmp -s "$out/again.vox" "$stored" || fail "$stored is not what $recipe bakes (bake it again)"
done

err=$("$tool" bake "$fixtures/bad_recipe.json" "$out/bad.vox" 2>&1) && fail "a bad recipe was baked"
echo "$err" | grep -q 'bad_recipe.json: unknown key "hieght"' || fail "unclear recipe error: $err"
[ -e "$out/bad.vox" ] && fail "a bad recipe left a file"

head -c 40 "$out/island.vox" > "$out/cut.vox"
err=$("$tool" info "$out/cut.vox" 2>&1) && fail "a truncated file was read"
echo "$err" | grep -q "cut.vox: truncated" || fail "unclear file error: $err"

"$tool" frobnicate >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad usage should exit 2"
echo "floe-voxel tool test passed"
