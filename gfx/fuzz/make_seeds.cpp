// Writes the starting corpus of every fuzzing harness into gfx/fuzz/corpus/<harness>/: small valid
// files made by the project's own writers, plus a few broken ones that stop at each kind of
// check (truncated, contradictory header, unsupported variant). Deterministic: running it again
// rewrites the same bytes, so the saved corpus only changes when a writer does.
//
// Usage: make_seeds CORPUS_DIR   (CORPUS_DIR/dds, /bmp, /xfile, /mszip, /shader_assembler must
// exist). Files it writes are named seed-*; files found by the fuzzer are left alone.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/image.h"
#include "gfx/mszip.h"
#include "gfx/xfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main before the seed functions run; Save builds its paths from it.
std::string g_root;
// Counts failed writes and encodings. A failure does not stop the run, so one run reports them
// all, and main turns the count into the exit code.
int g_failures = 0;

// Joins the parts into a path such as CORPUS_DIR/dds/seed-bc1-4x4. fopen creates no directories,
// so a missing harness folder counts as a failure.
void Save(const char* harness, const char* name, const Bytes& bytes) {
    const std::string path = g_root + "/" + harness + "/seed-" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // The open is tested first, so fwrite is not given a null file. A short write is a failure
    // too, and the file is still closed below.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    if (f)
        std::fclose(f);
}

void SaveText(const char* harness, const char* name, const std::string& text) {
    Save(harness, name, Bytes(text.begin(), text.end()));
}

// Works on its own copy, so the caller can go on using the whole file. Dropping more than there is
// gives an empty file instead of wrapping the unsigned size.
Bytes Truncated(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
    return bytes;
}

// Overwrites four bytes in little-endian order, the order DDS and BMP fields use: 65536 becomes 00
// 00 01 00. It does not grow the buffer, so at + 4 must not exceed its size.
void PutU32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A colourful Rgba8 level: gradients with a hard edge, so block encoders pick varied endpoints.
gfx::ImageLevel Gradient(uint32_t width, uint32_t height) {
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* t = &level.bytes[(static_cast<size_t>(y) * width + x) * 4];
            // Dividing by the width keeps the ramp below 255: a width of 4 gives 0, 63, 127, 191.
            t[0] = static_cast<uint8_t>(x * 255 / width);
            t[1] = static_cast<uint8_t>(y * 255 / height);
            // The hard edge runs along the diagonal and so cuts through blocks.
            t[2] = x > y ? 200 : 30;
            // Wraps past 255, giving alpha a jump as well: x + y = 7 is 280, stored as 24.
            t[3] = static_cast<uint8_t>((x + y) * 40);
        }
    return level;
}

// Builds the smaller levels from uncompressed texels and encodes each one afterwards, so block
// errors do not add up down the chain.
Bytes DdsOf(gfx::PixelFormat format, uint32_t width, uint32_t height, uint32_t levels) {
    gfx::Image image;
    image.format = format;
    for (const gfx::ImageLevel& rgba :
         gfx::BuildMipChain(Gradient(width, height), levels, gfx::ResampleFilter::Default))
        image.levels.push_back(gfx::EncodeLevelFromRgba(rgba, format));
    Bytes file;
    if (gfx::WriteDds(image, file) != gfx::ImageStatus::Ok) {
        std::fprintf(stderr, "make_seeds: WriteDds failed\n");
        ++g_failures;
    }
    return file;
}

// Offsets into the DDS header (after the 4-byte magic).
constexpr size_t kDdsHeight = 4 + 8;
// The header opens with its size, flags, height and width, four bytes each, which puts the width
// at 12.
constexpr size_t kDdsWidth = 4 + 12;
constexpr size_t kDdsMipCount = 4 + 24;
// The pixel format starts 72 bytes into the header and its four-character code 8 bytes into that,
// so the code is at file offset 84.
constexpr size_t kDdsFourCc = 4 + 72 + 8;

// The valid seeds vary format, chain and shape; the broken ones change one property of a valid 8 x
// 8 chain, so that the reader gets as far as the check concerned.
void DdsSeeds() {
    Save("dds", "bc1-4x4", DdsOf(gfx::PixelFormat::Bc1, 4, 4, 1));
    Save("dds", "bc1-8x8-chain", DdsOf(gfx::PixelFormat::Bc1, 8, 8, gfx::kFullMipChain));
    Save("dds", "bc3-8x4-chain", DdsOf(gfx::PixelFormat::Bc3, 8, 4, gfx::kFullMipChain));
    // Neither side is a multiple of 4, so the level rounds up to 2 x 1 blocks, 32 bytes.
    Save("dds", "bc3-5x3", DdsOf(gfx::PixelFormat::Bc3, 5, 3, 1));
    // One side is 1 from the start and must stay there while the other shrinks: 1 x 7, 1 x 3, 1 x
    // 1.
    Save("dds", "bc1-1x7-chain", DdsOf(gfx::PixelFormat::Bc1, 1, 7, gfx::kFullMipChain));

    Bytes chain = DdsOf(gfx::PixelFormat::Bc1, 8, 8, gfx::kFullMipChain);
    // Levels of 4, 1, 1 and 1 blocks make 56 bytes of data; without the last 5, the 1 x 1 level
    // has 3 of its 8 bytes.
    Save("dds", "broken-truncated-chain", Truncated(chain, 5));
    Bytes big = chain;
    // At 65536 x 65536 level 0 alone would need 16384 * 16384 * 8 bytes, 2 GiB, against a few
    // dozen in the file.
    PutU32(big, kDdsWidth, 65536);
    PutU32(big, kDdsHeight, 65536);
    Save("dds", "broken-huge", big);
    Bytes deep = chain;
    // A chain from 8 x 8 ends after 4 levels, so 40 contradicts the dimensions.
    PutU32(deep, kDdsMipCount, 40);
    Save("dds", "broken-mip-count", deep);
    Bytes dx10 = chain;
    std::memcpy(&dx10[kDdsFourCc], "DX10", 4);
    Save("dds", "broken-dx10", dx10);
}

// paletteSize must be from 1 to 256: 0 would divide by zero in the index loop, and larger values
// do not fit a byte index.
Bytes Bmp8(uint32_t width, uint32_t height, size_t paletteSize) {
    gfx::PalettedPicture picture;
    picture.width = width;
    picture.height = height;
    for (size_t i = 0; i < paletteSize; ++i)
        picture.palette.push_back({static_cast<uint8_t>(i * 60), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>(i * 7)});
    // Cycles through the palette, so 3 x 2 with 4 entries gives 0, 1, 2, 3, 0, 1 and the highest
    // index is in use.
    for (uint32_t i = 0; i < width * height; ++i)
        picture.indices.push_back(static_cast<uint8_t>(i % paletteSize));
    Bytes file;
    if (gfx::WriteBmp8(picture, file) != gfx::ImageStatus::Ok) {
        std::fprintf(stderr, "make_seeds: WriteBmp8 failed\n");
        ++g_failures;
    }
    return file;
}

Bytes Bmp24(uint32_t width, uint32_t height) {
    Bytes file;
    if (gfx::WriteBmp24(Gradient(width, height), file) != gfx::ImageStatus::Ok) {
        std::fprintf(stderr, "make_seeds: WriteBmp24 failed\n");
        ++g_failures;
    }
    return file;
}

// Offsets into a BMP with a 40-byte info header.
constexpr size_t kBmpHeight = 14 + 8;
// The offset adds the 14-byte file header to the field's place in the info header.
constexpr size_t kBmpClrUsed = 14 + 32;
constexpr size_t kBmpCompression = 14 + 16;

// Widths are chosen for row padding: 5 pixels are 15 bytes padded to 16, while 4 pixels are 12 and
// need none.
void BmpSeeds() {
    Save("bmp", "p8-3x2", Bmp8(3, 2, 4));
    Save("bmp", "p8-1x1", Bmp8(1, 1, 1));
    Save("bmp", "rgb24-5x3", Bmp24(5, 3));
    Save("bmp", "rgb24-4x4", Bmp24(4, 4));

    Bytes topDown = Bmp24(5, 3);
    // A negative height marks rows stored from the top. The pixel bytes stay as they were, so the
    // same picture reads upside down.
    PutU32(topDown, kBmpHeight, static_cast<uint32_t>(-3));
    Save("bmp", "rgb24-top-down", topDown);
    Save("bmp", "broken-truncated", Truncated(Bmp24(5, 3), 7));
    // Indices run to 3 while the palette claims 2 entries.
    Bytes badIndex = Bmp8(3, 2, 4);
    PutU32(badIndex, kBmpClrUsed, 2);
    Save("bmp", "broken-index", badIndex);
    Bytes rle = Bmp8(3, 2, 4);
    // Compression 1 is 8-bit run-length encoding.
    PutU32(rle, kBmpCompression, 1);
    Save("bmp", "broken-rle", rle);
    Bytes tall = Bmp8(3, 2, 4);
    // Rows of 3 indices pad to 4 bytes, so this height claims nearly 8 GiB, a size that does not
    // fit 32 bits.
    PutU32(tall, kBmpHeight, 0x7FFFFFFF);
    Save("bmp", "broken-tall", tall);
}

// Four vertices and four faces. The flag changes one entry of the transform, so the two encodings
// made from it below do not carry the same mesh.
XMesh Tetrahedron(bool withTransform) {
    XMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.texcoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh.hasNormals = true;
    mesh.hasTexcoords = true;
    if (withTransform)
        mesh.transform.m[3][0] = 2.5f;
    return mesh;
}

void XFileSeeds() {
    const Bytes binary = WriteXFile(Tetrahedron(false), XFileEncoding::Binary);
    const Bytes compressed = WriteXFile(Tetrahedron(true), XFileEncoding::Compressed);
    Save("xfile", "tetra-bin", binary);
    Save("xfile", "tetra-bzip", compressed);
    XMesh single;
    single.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    single.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    single.texcoords = {{0, 0}, {1, 0}, {0, 1}};
    single.indices = {0, 1, 2};
    Save("xfile", "triangle-bin", WriteXFile(single, XFileEncoding::Binary));

    Save("xfile", "broken-truncated-bin", Truncated(binary, 9));
    Save("xfile", "broken-truncated-bzip", Truncated(compressed, 9));
    Bytes corrupt = compressed;
    // Flips bits in the middle without changing the length, so the damage lies in the content and
    // not in the file's size.
    corrupt[corrupt.size() / 2] ^= 0x5A;
    Save("xfile", "broken-corrupt-bzip", corrupt);
    // The 16 bytes are the header alone: signature, version, format and float size. With the
    // format changed to text, the reader must decide from that field.
    Bytes text(binary.begin(), binary.begin() + 16);
    std::memcpy(&text[8], "txt ", 4);
    Save("xfile", "broken-text", text);
}

// Puts the unpacked size, as four little-endian bytes, in front of the packed stream. The broken
// seeds below alter one part or the other.
Bytes MszipInput(const Bytes& plain) {
    Bytes input(4);
    PutU32(input, 0, static_cast<uint32_t>(plain.size()));
    const Bytes packed = MszipCompress(plain.data(), plain.size());
    input.insert(input.end(), packed.begin(), packed.end());
    return input;
}

void MszipSeeds() {
    const std::string line = "Frame Root { Mesh { 4; 0.0; 1.0; 2.0; } }\n";
    Save("mszip", "short", MszipInput(Bytes(line.begin(), line.end())));
    // Three blocks whose back references reach across block boundaries.
    Bytes repeated;
    // A block unpacks to at most 32768 bytes, so a third begins after 65536. The 42-byte line
    // repeats 1667 times, 70014 bytes, leaving 4478 for the last block.
    while (repeated.size() < 70000)
        repeated.insert(repeated.end(), line.begin(), line.end());
    Save("mszip", "three-blocks", MszipInput(repeated));
    Bytes noise(600);
    // A fixed start value gives the same noise on each run, which keeps the corpus stable.
    uint32_t state = 12345;
    for (uint8_t& b : noise) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        b = static_cast<uint8_t>(state >> 24);
    }
    Save("mszip", "noise", MszipInput(noise));
    Save("mszip", "empty", MszipInput(Bytes{}));

    Bytes badSignature = MszipInput(Bytes(line.begin(), line.end()));
    // The first 4 skips the size field that MszipInput adds; the second is the offset within the
    // packed stream.
    badSignature[4 + 4] = 'X';
    Save("mszip", "broken-signature", badSignature);
    Bytes shortClaim = MszipInput(Bytes(line.begin(), line.end()));
    // Claims 10 bytes while the block unpacks to 42, so the output would overrun the stated size.
    PutU32(shortClaim, 0, 10);
    Save("mszip", "broken-block-too-long", shortClaim);
    Save("mszip", "broken-truncated", Truncated(MszipInput(repeated), 20));
}

// Covers much syntax in few lines: both comment styles, constants, write masks, swizzles and a
// constant addressed through a0.x.
const char kVertexProgram[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "def c20, 0.5, 1.0, 0.0, -2.0\n"
    "m4x4 oPos, v0, c0          // clip position\n"
    "dp3 r0.x, v1, c4           ; light term\n"
    "max r0.x, r0.x, c20.z\n"
    "mul r1, r0.x, c5\n"
    "add oD0, r1, c6\n"
    "mov a0.x, c20.y\n"
    "mul oT1.xy, v2, c[a0.x + 7].w\n"
    "mov oT0.xy, v2\n"
    "rsq r1.w, r0.x\n"
    "expp r2, r1.w\n"
    "mov oFog, r2.x\n";

// The pixel shader counterpart, with a sampler declaration, the _sat and _pp modifiers and a
// negated source.
const char kPixelProgram[] =
    "ps_2_0\n"
    "dcl t0.xy\n"
    "dcl v0\n"
    "dcl_2d s0\n"
    "def c0, 1.0, 0.25, 0.0, 1.0\n"
    "texld r0, t0, s0\n"
    "mul r1, r0, v0\n"
    "mad_sat r1.rgb, r1, c0.x, -c0.y\n"
    "lrp r2, c0.y, r1, r0\n"
    "mov_pp oC0, r2\n";

void ShaderSeeds() {
    SaveText("shader_assembler", "vs", kVertexProgram);
    SaveText("shader_assembler", "ps", kPixelProgram);
    // The second entry line is indented and unevenly spaced, and the third spells its profile with
    // underscores and has no version line of its own.
    SaveText("shader_assembler", "sections",
             std::string("// A shader resource: one section per program.\n"
                         "// entry VS vs.1.1\n") +
                 kVertexProgram + "\n   //  entry   PS   ps.2.0  \n" + kPixelProgram +
                 "// entry Other vs_1_1\nmov oPos, v0\n");
    // Each line after the first holds a different kind of error, such as a register out of range,
    // a bad swizzle letter or an unknown instruction. The offset 4294967296 is 2^32, which would
    // wrap to 0 in 32 bits.
    SaveText("shader_assembler", "broken-errors",
             "vs_1_1\n"
             "mov r0, r99\n"
             "texld r0, t0, s0\n"
             "add r0.xq, v0, c999999999999999999999\n"
             "def c0, 1.0, nan, 0\n"
             "mov oPos, c[a0.x + 4294967296]\n"
             "bogus\n");
    // Names the same entry twice, then asks for a profile that does not exist in a section with no
    // code.
    SaveText("shader_assembler", "broken-sections",
             "// entry VS vs.1.1\nmov oPos, v0\n// entry VS vs.1.1\nnop\n"
             "// entry PS ps.9.9\n");
}

}  // namespace

// Exits with 2 for wrong usage, 1 if anything failed to encode or save, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
        return 2;
    }
    // Must come before the seed functions, whose order among themselves does not matter.
    g_root = argv[1];
    DdsSeeds();
    BmpSeeds();
    XFileSeeds();
    MszipSeeds();
    ShaderSeeds();
    return g_failures == 0 ? 0 : 1;
}
