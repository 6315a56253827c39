/*
 * Turns a JSON recipe into a shape of parts and cuts, and that shape into one voxel grid. Reading
 * is strict: a reader returns an empty string on success, or at the first bad key or value a
 * message that starts with the file path and the place in it. Building makes a grid for each part,
 * sizes a common grid around them all, merges the parts by smallest sample, and only then applies
 * the cuts in list order. Plane positions are kept in two-component vectors whose y holds the
 * world's z.
 */
#include "apps/floe-voxel/island_shape.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace floe {

namespace {

using Json = nlohmann::json;

constexpr int kMargin = 3;        // empty samples around the shape, as BuildIsland keeps
constexpr float kBottomY = 2.5f;  // BuildIsland's flat underside

// The finite check comes after the conversion because a valid JSON number can still be too large
// for a float, such as 1e39. On that error `out` has already been overwritten, so callers must
// drop the result.
std::string Number(const Json& value, const std::string& where, float& out) {
    if (!value.is_number()) return where + ": expected a number";
    out = value.get<float>();
    if (!std::isfinite(out)) return where + ": expected a finite number";
    return {};
}

std::string Pair(const Json& value, const std::string& where, glm::vec2& out) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return where + ": expected [x, z]";
    out = {value[0].get<float>(), value[1].get<float>()};
    if (!std::isfinite(out.x) || !std::isfinite(out.y)) return where + ": expected finite numbers";
    return {};
}

// The keys of one island recipe, plus "offset" when `part` is given.
std::string ReadRecipeKeys(const Json& json, const std::string& where, IslandRecipe& recipe,
                           ShapePart* part) {
    if (!json.is_object()) return where + ": expected an object of recipe keys";
    // Keys that are absent leave the recipe's defaults alone. An unknown key is an error, so a
    // misspelt name cannot quietly bake the default.
    for (auto item = json.begin(); item != json.end(); ++item) {
        const std::string key = item.key();
        const Json& value = item.value();
        const std::string at = where + ": " + key;
        std::string error;
        if (key == "footprintRadius")
            error = Number(value, at, recipe.footprintRadius);
        else if (key == "height")
            error = Number(value, at, recipe.height);
        else if (key == "noiseAmplitude")
            error = Number(value, at, recipe.noiseAmplitude);
        else if (key == "noiseSeed") {
            // The value is read as 64 bits so that the range check sees it before it is narrowed:
            // 4294967296 is refused instead of wrapping to seed 0. A number written as 7.0 is not
            // an integer to the JSON library and is refused too.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
                value.get<std::int64_t>() > 0xffffffffll)
                error = at + ": expected a whole number in [0, 4294967295]";
            else
                recipe.noiseSeed = std::uint32_t(value.get<std::int64_t>());
        } else if (key == "flatBottom") {
            if (!value.is_boolean())
                error = at + ": expected true or false";
            else
                recipe.flatBottom = value.get<bool>();
        } else if (key == "offset" && part) {
            error = Pair(value, at, part->offset);
        } else {
            error = where + ": unknown key \"" + key +
                    "\" (expected footprintRadius, height, noiseAmplitude, noiseSeed, flatBottom" +
                    (part ? ", offset)" : ")");
        }
        if (!error.empty()) return error;
    }
    // Checked once all keys are in, so the recipe is judged as a whole, with the defaults for
    // whatever the file left out.
    std::string invalid = ValidateIslandRecipe(recipe);
    return invalid.empty() ? std::string() : where + ": " + invalid;
}

std::string ReadCut(const Json& json, const std::string& where, ShapeCut& cut) {
    if (!json.is_object()) return where + ": expected an object";
    for (auto item = json.begin(); item != json.end(); ++item) {
        const std::string key = item.key();
        const Json& value = item.value();
        const std::string at = where + ": " + key;
        std::string error;
        if (key == "mode") {
            // Comparing the JSON value itself with the text needs no type check first: a number or
            // a list is simply unequal and ends in the error.
            if (value == "Dig")
                cut.mode = VoxelCarveMode::Dig;
            else if (value == "Add")
                cut.mode = VoxelCarveMode::Add;
            else
                error = at + ": expected \"Dig\" or \"Add\"";
        } else if (key == "shape") {
            if (value == "Sphere")
                cut.shape = VoxelShape::Sphere;
            else if (value == "Box")
                cut.shape = VoxelShape::Box;
            else if (value == "RoundedBox")
                cut.shape = VoxelShape::RoundedBox;
            else
                error = at + ": expected \"Sphere\", \"Box\" or \"RoundedBox\"";
        } else if (key == "at") {
            error = Pair(value, at, cut.at);
        } else if (key == "radius") {
            error = Number(value, at, cut.radius);
        } else if (key == "size") {
            error = Pair(value, at, cut.size);
        } else if (key == "yaw") {
            error = Number(value, at, cut.yawDegrees);
        } else {
            error = where + ": unknown key \"" + key +
                    "\" (expected mode, shape, at, radius, size, yaw)";
        }
        if (!error.empty()) return error;
    }
    // The rules that join several keys wait until the loop is over, since they must see the final
    // mode and shape. Sphere is the default shape, so {"mode": "Add"} without a "shape" is refused
    // here.
    if (cut.mode == VoxelCarveMode::Add && cut.shape == VoxelShape::Sphere)
        return where + ": an added slab is a Box or a RoundedBox";
    if (cut.shape == VoxelShape::Sphere ? !(cut.radius > 0) : !(cut.size.x > 0 && cut.size.y > 0))
        return where + ": expected a radius (Sphere) or sides (boxes) above 0";
    return {};
}

// Half the cut's reach in the plane, from its centre.
float CutReach(const ShapeCut& cut) {
    // Half the diagonal covers a box at every yaw. A 6 x 8 box gives sqrt(36 + 64) / 2 = 5, though
    // its sides reach only 3 and 4 when it is not turned.
    return cut.shape == VoxelShape::Sphere ? cut.radius : glm::length(cut.size) / 2;
}

}  // namespace

std::string ReadIslandShape(const std::string& path, IslandShape& shape) {
    std::ifstream file(path);
    if (!file) return path + ": cannot open file";
    std::stringstream text;
    text << file.rdbuf();
    // The last argument turns exceptions off; bad text comes back as a discarded value, which the
    // next line turns into an error message.
    Json json = Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) return path + ": not valid JSON";
    if (!json.is_object()) return path + ": expected an object of recipe keys";
    // Earlier errors leave the caller's shape as it was. Later ones leave it holding the parts and
    // cuts read so far, so it is only usable after an empty return.
    shape = {};
    if (!json.contains("parts")) {
        // A null `part` makes "offset" an unknown key here, and the single island stays at the
        // origin.
        ShapePart single;
        std::string error = ReadRecipeKeys(json, path, single.recipe, nullptr);
        if (error.empty()) shape.parts.push_back(single);
        return error;
    }
    // With "parts" present, recipe keys at the top level are refused, as they would belong to no
    // part.
    for (auto item = json.begin(); item != json.end(); ++item)
        if (item.key() != "parts" && item.key() != "cuts")
            return path + ": unknown key \"" + item.key() + "\" (expected parts, cuts)";
    const Json& parts = json["parts"];
    if (!parts.is_array() || parts.empty()) return path + ": parts: expected a list of recipes";
    for (size_t i = 0; i < parts.size(); ++i) {
        ShapePart part;
        std::string error = ReadRecipeKeys(parts[i], path + ": parts[" + std::to_string(i) + "]",
                                           part.recipe, &part);
        if (!error.empty()) return error;
        shape.parts.push_back(part);
    }
    if (json.contains("cuts")) {
        const Json& cuts = json["cuts"];
        if (!cuts.is_array()) return path + ": cuts: expected a list";
        for (size_t i = 0; i < cuts.size(); ++i) {
            ShapeCut cut;
            std::string error = ReadCut(cuts[i], path + ": cuts[" + std::to_string(i) + "]", cut);
            if (!error.empty()) return error;
            shape.cuts.push_back(cut);
        }
    }
    return {};
}

VoxelGrid BuildIslandShape(const IslandShape& shape) {
    if (shape.parts.empty()) return {};
    std::vector<VoxelGrid> parts;
    float reach = 0;
    int ny = 0;
    for (const ShapePart& part : shape.parts) {
        parts.push_back(BuildIsland(part.recipe));
        const VoxelGrid& grid = parts.back();
        if (grid.Empty()) return {};
        // The part's own grid already contains its empty margin, so none is added for it. The x
        // count serves for z as well, which relies on a part's grid being square in the plane.
        float half = float(grid.SampleCounts().x / 2);
        reach = std::max({reach, std::abs(part.offset.x) + half, std::abs(part.offset.y) + half});
        ny = std::max(ny, grid.SampleCounts().y);
    }
    // Only added slabs can widen the grid. A dug column removes snow, so it may hang over the edge
    // without needing room.
    for (const ShapeCut& cut : shape.cuts)
        if (cut.mode == VoxelCarveMode::Add)
            reach = std::max({reach, std::abs(cut.at.x) + CutReach(cut) + kMargin,
                              std::abs(cut.at.y) + CutReach(cut) + kMargin});
    // The odd side puts the shape's origin exactly on sample `half`. Rounding up leaves room for
    // offsets that are rounded below: a 55-wide part at offset 3.5 has reach 30.5, so half is 31
    // and the side is 63.
    int half = int(std::ceil(reach));
    VoxelGrid grid({2 * half + 1, ny, 2 * half + 1});
    if (grid.Empty()) return grid;

    // Joined: inside snow wherever any part is (the smallest distance wins).
    std::vector<std::int8_t> samples(grid.Samples().begin(), grid.Samples().end());
    for (size_t p = 0; p < parts.size(); ++p) {
        const VoxelGrid& part = parts[p];
        glm::ivec3 n = part.SampleCounts();
        // Offsets snap to whole samples, so parts are copied without resampling. In the 55-wide
        // example dx = 31 + 4 - 27 = 8, and the last column lands on 8 + 54 = 62, the grid's last
        // index. There is no shift in y, so all parts share the same bottom row.
        int dx = half + int(std::lround(shape.parts[p].offset.x)) - n.x / 2;
        int dz = half + int(std::lround(shape.parts[p].offset.y)) - n.z / 2;
        for (int z = 0; z < n.z; ++z)
            for (int y = 0; y < n.y; ++y)
                for (int x = 0; x < n.x; ++x) {
                    std::int8_t& s = samples[grid.IndexOf(x + dx, y, z + dz)];
                    s = std::min(s, part.Sample({x, y, z}));
                }
    }
    // The merged copy must go back into the grid before the cuts, which carve the grid itself.
    grid.AssignSamples(samples);

    const float height = shape.parts.front().recipe.height;
    for (const ShapeCut& cut : shape.cuts) {
        VoxelCarve carve;
        carve.mode = cut.mode;
        carve.shape = cut.shape;
        carve.radius = cut.radius;
        carve.rotation = VoxelRotationFromEulerDegrees({0, cut.yawDegrees, 0});
        // For ny = 20 a dug column is centred at y = 22 with depth 24, ending at -2. For height 8
        // an added slab is centred at 2.5 + 4 = 6.5 and spans 2.5 to 10.5.
        if (cut.mode == VoxelCarveMode::Dig) {
            // A column from above the grid to below it.
            carve.centre = {half + cut.at.x, float(ny + 2), half + cut.at.y};
            carve.depth = float(ny + 4);
            carve.boxSize = {cut.size.x, 2.0f, cut.size.y};
        } else {
            // A slab from the underside to the island's top.
            carve.centre = {half + cut.at.x, kBottomY + height / 2, half + cut.at.y};
            carve.boxSize = {cut.size.x, height, cut.size.y};
        }
        grid.CarveSamplesOnly(carve);
    }
    // Comes last because a carve may have written to the outermost samples, and the finished grid
    // must have an empty border.
    grid.ClearBorder();
    return grid;
}

}  // namespace floe
