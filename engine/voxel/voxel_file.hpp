#pragma once
// The voxel file format: a grid's samples as a compact little-endian file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/voxel/voxel_grid.hpp"

namespace floe {

// Encodes the samples as a little-endian binary file: a 24-byte header (magic "FVOX", version,
// quantisation, sample counts, payload size), a run-length payload and a checksum.
std::vector<std::uint8_t> EncodeVoxelFile(const VoxelGrid& grid);

struct VoxelFileResult {
    VoxelGrid grid;     // empty on failure
    std::string error;  // empty on success; otherwise names the file and what is wrong
    bool Ok() const { return error.empty(); }
};
// Decodes a file's bytes; `fileName` is only used in error messages.
VoxelFileResult DecodeVoxelFile(std::span<const std::uint8_t> bytes, std::string_view fileName);
VoxelFileResult ReadVoxelFile(const std::string& path);
// Writes the file; returns an empty string, or the error naming the file.
std::string WriteVoxelFile(const VoxelGrid& grid, const std::string& path);

}  // namespace floe
