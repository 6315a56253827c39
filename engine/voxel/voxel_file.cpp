/*
 * Turns a voxel grid into a compact byte file and back. WriteVoxelFile calls EncodeVoxelFile,
 * which run-length codes the samples, fills in the payload size afterwards and ends with a
 * checksum. ReadVoxelFile limits the size and loads the bytes, then DecodeVoxelFile checks header,
 * lengths, runs and checksum before it builds a grid. Detected failures come back as text that
 * starts with the file name. Encoder and decoder share the run constants and byte offsets, so a
 * change to one side needs the same change on the other.
 */
#include "engine/voxel/voxel_file.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

// File layout (little-endian):
//   0  "FVOX"
//   4  u16 version (1)
//   6  u8  quantisation steps per voxel (kDensityStepsPerVoxel)
//   7  u8  reserved (0)
//   8  u32 sample counts x, y, z
//  20  u32 payload bytes
//  24  payload: runs of samples, x fastest, then y, then z. A control byte h < 128 is followed by
//      h + 1 literal samples; h >= 128 by one sample repeated h - 126 times (2..129).
//  end u32 FNV-1a checksum of the decoded samples

namespace floe {
namespace {

constexpr std::uint8_t kMagic[4] = {'F', 'V', 'O', 'X'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 24;
constexpr std::size_t kChecksumBytes = 4;
// Control bytes 0 to 127 store the count minus 1, so 128 samples is the longest literal block.
constexpr int kMaxLiteral = 128;
// A pair takes two bytes either way, and breaking up a literal block for it can cost another
// control byte, so runs start at 3.
constexpr int kMinRun = 3;
// 129 + 126 = 255, the largest value a control byte can hold.
constexpr int kMaxRun = 129;

std::uint32_t Checksum(std::span<const std::int8_t> samples) {
    std::uint32_t hash = 2166136261u;
    for (std::int8_t s : samples) {
        // Without the cast, a negative sample would be sign-extended: -1 would flip all 32 bits of
        // the hash instead of the low 8.
        hash ^= std::uint8_t(s);
        hash *= 16777619u;
    }
    return hash;
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
    // Each byte is widened before its shift, because p[3] << 24 as a plain int could run into the
    // sign bit. Building the value from bytes also works for any host byte order or alignment.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::string Fail(std::string_view fileName, const std::string& what) {
    return std::string(fileName) + ": " + what;
}

}  // namespace

std::vector<std::uint8_t> EncodeVoxelFile(const VoxelGrid& grid) {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderBytes + grid.SampleCount() / 4 + kChecksumBytes);
    for (std::uint8_t b : kMagic) out.push_back(b);
    Put16(out, kVersion);
    out.push_back(std::uint8_t(kDensityStepsPerVoxel));
    out.push_back(0);
    glm::ivec3 n = grid.SampleCounts();
    Put32(out, std::uint32_t(n.x));
    Put32(out, std::uint32_t(n.y));
    Put32(out, std::uint32_t(n.z));
    // The payload size is unknown until the runs are written, so a zero holds its place. An offset
    // is kept, not a pointer, because out may reallocate as it grows.
    std::size_t sizeAt = out.size();
    Put32(out, 0);

    std::span<const std::int8_t> s = grid.Samples();
    std::size_t i = 0, literalStart = 0;
    // Writes the pending samples from literalStart up to end. 300 of them become blocks of 128,
    // 128 and 44 with control bytes 127, 127 and 43.
    auto flushLiteral = [&](std::size_t end) {
        while (literalStart < end) {
            std::size_t count = std::min<std::size_t>(end - literalStart, kMaxLiteral);
            out.push_back(std::uint8_t(count - 1));
            for (std::size_t k = 0; k < count; ++k)
                out.push_back(std::uint8_t(s[literalStart + k]));
            literalStart += count;
        }
    };
    // Samples 5 5 5 5 7 8 give a run of 4, written as 130, 5. Then 7 and 8 stay pending until the
    // last flush writes 1, 7, 8: five payload bytes for six samples.
    while (i < s.size()) {
        std::size_t run = 1;
        while (i + run < s.size() && run < kMaxRun && s[i + run] == s[i]) ++run;
        if (run >= kMinRun) {
            // The pending literals lie before this run, so they must be written first to keep the
            // sample order.
            flushLiteral(i);
            out.push_back(std::uint8_t(run + 126));
            out.push_back(std::uint8_t(s[i]));
            i += run;
            literalStart = i;
        } else {
            // literalStart stays where it is, so these samples join the next literal block.
            i += run;
        }
    }
    flushLiteral(s.size());
    // Taken before the checksum is appended, so it counts the runs alone, as the decoder expects.
    std::uint32_t payload = std::uint32_t(out.size() - kHeaderBytes);
    for (int k = 0; k < 4; ++k) out[sizeAt + k] = std::uint8_t(payload >> (8 * k));
    Put32(out, Checksum(s));
    return out;
}

VoxelFileResult DecodeVoxelFile(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    VoxelFileResult result;
    // The fixed offsets read below, up to p[23], rely on this minimum size.
    if (bytes.size() < kHeaderBytes + kChecksumBytes) {
        result.error = Fail(fileName, "truncated: " + std::to_string(bytes.size()) +
                                          " bytes, a voxel file has at least " +
                                          std::to_string(kHeaderBytes + kChecksumBytes));
        return result;
    }
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0) {
        result.error = Fail(fileName, "bad header: not a voxel file (expected \"FVOX\")");
        return result;
    }
    std::uint16_t version = std::uint16_t(p[4] | (p[5] << 8));
    if (version != kVersion) {
        result.error = Fail(fileName, "bad header: version " + std::to_string(version) +
                                          ", expected " + std::to_string(kVersion));
        return result;
    }
    if (p[6] != kDensityStepsPerVoxel) {
        result.error =
            Fail(fileName, "bad header: " + std::to_string(p[6]) + " steps per voxel, expected " +
                               std::to_string(kDensityStepsPerVoxel));
        return result;
    }
    std::uint32_t nx = Get32(p + 8), ny = Get32(p + 12), nz = Get32(p + 16);
    std::uint32_t limit = VoxelGrid::kMaxSamplesPerAxis;
    // Huge counts can wrap this product, but the per-axis limits are tested before total is used.
    std::size_t total = std::size_t(nx) * ny * nz;
    if (nx < 2 || ny < 2 || nz < 2 || nx > limit || ny > limit || nz > limit ||
        total > VoxelGrid::kMaxSamples) {
        result.error = Fail(fileName, "bad header: sample counts " + std::to_string(nx) + " x " +
                                          std::to_string(ny) + " x " + std::to_string(nz) +
                                          " (each must be 2.." + std::to_string(limit) + ")");
        return result;
    }
    std::size_t payload = Get32(p + 20);
    std::size_t expected = kHeaderBytes + payload + kChecksumBytes;
    if (bytes.size() != expected) {
        result.error =
            Fail(fileName, std::string(bytes.size() < expected ? "truncated" : "wrong size") +
                               ": header promises " + std::to_string(expected) +
                               " bytes, file has " + std::to_string(bytes.size()));
        return result;
    }
    // Each two payload bytes hold at most kMaxRun samples: refuse before allocating for a header
    // that promises far more than the payload can hold.
    if ((payload / 2 + 1) * std::size_t(kMaxRun) < total) {
        result.error =
            Fail(fileName, "wrong size: " + std::to_string(payload) +
                               " payload bytes cannot hold " + std::to_string(total) + " samples");
        return result;
    }
    std::vector<std::int8_t> samples(total);
    std::size_t out = 0;
    const std::uint8_t* in = p + kHeaderBytes;
    const std::uint8_t* end = in + payload;
    while (in < end) {
        std::uint8_t h = *in++;
        // 4 means five literal samples follow; 130 means the next byte is repeated 4 times.
        std::size_t count = h < 128 ? std::size_t(h) + 1 : std::size_t(h) - 126;
        bool literal = h < 128;
        if (in + (literal ? count : 1) > end) {
            result.error = Fail(fileName, "wrong size: payload ends inside a run");
            return result;
        }
        // Tested before copying, because samples has room for exactly total values and memcpy and
        // memset check no bounds.
        if (out + count > total) {
            result.error = Fail(fileName, "wrong size: payload holds more than the " +
                                              std::to_string(total) + " samples of the header");
            return result;
        }
        if (literal) {
            std::memcpy(samples.data() + out, in, count);
            in += count;
        } else {
            std::memset(samples.data() + out, *in++, count);
        }
        out += count;
    }
    // Too few samples would otherwise leave the tail of the vector at its initial zeros.
    if (out != total) {
        result.error = Fail(fileName, "wrong size: payload holds " + std::to_string(out) +
                                          " samples, header says " + std::to_string(total));
        return result;
    }
    // The exact size test above guarantees that four bytes follow the payload.
    if (Get32(end) != Checksum(samples)) {
        result.error = Fail(fileName, "checksum mismatch: the samples are damaged");
        return result;
    }
    // The counts passed the axis limit, and the grid is built only now, so a refused file returns
    // no partial content.
    VoxelGrid grid(glm::ivec3{int(nx), int(ny), int(nz)});
    grid.AssignSamples(samples);
    result.grid = std::move(grid);
    return result;
}

VoxelFileResult ReadVoxelFile(const std::string& path) {
    // Opened at the end so that tellg gives the size; the seek to 0 below must come before
    // reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        VoxelFileResult result;
        result.error = Fail(path, "cannot open file");
        return result;
    }
    std::streamoff size = file.tellg();
    if (size < 0) {
        VoxelFileResult result;
        result.error = Fail(path, "cannot read file");
        return result;
    }
    // Two bytes per sample is the costliest payload the decoder accepts: one control byte for each
    // single literal. Larger files are refused before they are loaded into memory.
    if (std::uint64_t(size) > kHeaderBytes + VoxelGrid::kMaxSamples * 2 + kChecksumBytes) {
        VoxelFileResult result;
        result.error = Fail(
            path, "wrong size: " + std::to_string(size) + " bytes is more than any voxel file");
        return result;
    }
    file.seekg(0);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad()) {
        VoxelFileResult result;
        result.error = Fail(path, "read error");
        return result;
    }
    return DecodeVoxelFile(bytes, path);
}

std::string WriteVoxelFile(const VoxelGrid& grid, const std::string& path) {
    if (grid.Empty()) return Fail(path, "nothing to write: the grid is empty");
    std::vector<std::uint8_t> bytes = EncodeVoxelFile(grid);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return Fail(path, "cannot create file");
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so the test has to come after it to notice a failure in
    // that last write.
    file.close();
    if (!file) return Fail(path, "write error");
    return {};
}

}  // namespace floe
