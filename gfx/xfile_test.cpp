/*
 * Checks the mesh reader and writer against each other and against token streams assembled by
 * hand. Tokens collects the body of a file token by token and File puts a 16-character header in
 * front, so a test can state exactly which bytes the reader sees, including malformed ones. Sphere
 * supplies larger meshes for the writer, whose output is read back and compared bit for bit, cut
 * short at successive lengths, or patched in its compressed framing. The failure tests compare
 * exact statuses, because telling Truncated, Invalid and Unsupported apart is part of the reader's
 * contract.
 */
#include "gfx/xfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/mszip.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Builds binary token streams by hand, token by token.
struct Tokens {
    // The token stream without its header, so one body can be put behind different headers.
    std::vector<uint8_t> bytes;

    // Low byte first whatever the host's byte order: 31 becomes 1F 00. Like the other appenders it
    // returns *this, which lets a whole object be chained in one statement.
    Tokens& Word(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Tokens& Dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // Token 1, a 32-bit length, then the characters with no terminator: "Frame" gives 01 00, 05 00
    // 00 00 and five letters.
    Tokens& Name(const std::string& s) {
        Word(1).Dword(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A GUID token has no length field, its 16 bytes simply follow. Their value is arbitrary,
    // since the reader skips templates.
    Tokens& Guid() {
        Word(5);
        bytes.insert(bytes.end(), 16, 0xAB);
        return *this;
    }
    // The count is of values, not bytes, and belongs to the token alone. Counts that are part of
    // the mesh data, such as the number of faces, have to be passed as ordinary values.
    Tokens& Ints(std::initializer_list<uint32_t> values) {
        Word(6).Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) {
            Dword(v);
        }
        return *this;
    }
    Tokens& Floats(std::initializer_list<float> values) {
        Word(7).Dword(static_cast<uint32_t>(values.size()));
        for (float f : values) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
        return *this;
    }
    // Uses the same token number as Floats and also counts values, so nothing in the stream tells
    // the two widths apart. Only a header ending in 0064 makes the reader take eight bytes per
    // value. The low half goes first, which keeps the value little-endian.
    Tokens& Doubles(std::initializer_list<double> values) {
        Word(7).Dword(static_cast<uint32_t>(values.size()));
        for (double d : values) {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            Dword(static_cast<uint32_t>(bits)).Dword(static_cast<uint32_t>(bits >> 32));
        }
        return *this;
    }
    Tokens& Open() { return Word(10); }
    Tokens& Close() { return Word(11); }
    Tokens& Semicolon() { return Word(20); }

    // Copies exactly 16 characters of the header and leaves out its terminating zero, which would
    // shift the tokens by one byte. The header must therefore be at least 16 characters long.
    std::vector<uint8_t> File(const char* header = "xof 0303bin 0032") const {
        std::vector<uint8_t> file(header, header + 16);
        file.insert(file.end(), bytes.begin(), bytes.end());
        return file;
    }
};

// The Vector template as its definition appears at the top of many files.
Tokens& VectorTemplate(Tokens& t) {
    t.Word(31).Name("Vector").Open().Guid();
    for (const char* member : {"x", "y", "z"}) {
        t.Word(42).Name(member).Semicolon();
    }
    return t.Close();
}

// A unit square in z = 0 as one four-cornered face, plus a triangle whose corner 0 uses another
// normal than the square gives it.
Tokens SquareMesh() {
    Tokens t;
    VectorTemplate(t);
    t.Name("Mesh").Name("square").Open();
    t.Word(3).Dword(5);  // a lone integer: the vertex count
    t.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0}).Semicolon();
    // Two faces: four corners 0 1 2 3, then three corners 0 4 1. Vertices 0 and 1 belong to both
    // faces.
    t.Ints({2, 4, 0, 1, 2, 3, 3, 0, 4, 1});
    // An object the reader does not use, with another one nested in it. Skipping has to match
    // braces, because stopping at the first close brace would end the list too early.
    t.Name("MeshMaterialList")
        .Open()
        .Ints({1, 2, 0, 0})
        .Name("Material")
        .Open()
        .Floats({1, 1, 1, 1})
        .Close()
        .Close();
    // Two normals, then one normal index per face corner. The triangle's 1 0 0 gives its corner at
    // vertex 0 the second normal, while vertices 4 and 1 take the first. Vertex 1 thus has the
    // same normal in both faces and must not be split.
    t.Name("MeshNormals")
        .Open()
        .Ints({2})
        .Floats({0, 0, -1, 0, 1, 0})
        .Ints({2, 4, 0, 0, 0, 0, 3, 1, 0, 0})
        .Close();
    t.Name("MeshTextureCoords").Open().Ints({5}).Floats({0, 1, 1, 1, 1, 0, 0, 0, 2, 1}).Close();
    // A reference to another object is a name in bare braces, with no type name before it, and has
    // to be skipped as well.
    t.Open().Name("someReference").Close();
    t.Close();
    return t;
}

// A unit sphere of two triangles per grid cell with no shared vertices: index i is simply vertex
// i, so Sphere(16, 8) has 16 * 8 * 6 = 768 of each. As no vertex is used twice, reading cannot
// split one and the arrays come back in the same order.
XMesh Sphere(int segments, int rings) {
    XMesh mesh;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            for (int c = 0; c < 6; ++c) {
                // The corners as (u, v) steps are (0,0) (1,0) (1,1) for the first triangle and
                // (0,0) (1,1) (0,1) for the second. The comparisons add 0 or 1 to the cell number.
                const float u = static_cast<float>(s + (c == 1 || c == 2 || c == 4)) /
                                static_cast<float>(segments);
                const float v = static_cast<float>(r + (c == 2 || c == 4 || c == 5)) /
                                static_cast<float>(rings);
                const float theta = kPi * v;
                const float phi = kPi / 2 + 2 * kPi * u;
                const Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta),
                                std::sin(theta) * std::sin(phi)};
                mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size()));
                mesh.positions.push_back(p);
                // On a unit sphere around the origin a point is its own normal.
                mesh.normals.push_back(p);
                mesh.texcoords.push_back({u, v});
            }
        }
    }
    mesh.hasNormals = mesh.hasTexcoords = true;
    return mesh;
}

// Compares bits rather than values, so even a change from 0 to -0 fails. Only the position counts
// are checked first; the normal and texture coordinate comparisons rely on those arrays having the
// same length as positions. The ASSERT leaves this helper, not the calling test.
void ExpectSameMesh(const XMesh& a, const XMesh& b) {
    ASSERT_EQ(a.positions.size(), b.positions.size());
    EXPECT_EQ(0, std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * 12));
    EXPECT_EQ(0, std::memcmp(a.normals.data(), b.normals.data(), a.normals.size() * 12));
    EXPECT_EQ(0, std::memcmp(a.texcoords.data(), b.texcoords.data(), a.texcoords.size() * 8));
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(0, std::memcmp(&a.transform, &b.transform, sizeof(Matrix)));
    EXPECT_EQ(a.hasNormals, b.hasNormals);
    EXPECT_EQ(a.hasTexcoords, b.hasTexcoords);
}

// The 32-bit little-endian size right behind the 16-byte header of a compressed file, which must
// hold at least 20 bytes. The top byte is cast first so that shifting it by 24 cannot reach the
// sign bit of an int.
uint32_t StatedSize(const std::vector<uint8_t>& file) {
    return file[16] | (file[17] << 8) | (file[18] << 16) | (static_cast<uint32_t>(file[19]) << 24);
}

TEST(XFileRead, HandMadeMeshWithTemplatesPolygonsAndSplitNormals) {
    const std::vector<uint8_t> file = SquareMesh().File();
    XMesh mesh;
    ASSERT_EQ(ReadXFile(file.data(), file.size(), mesh), XFileStatus::Ok);
    // The square becomes the fan (0 1 2) (0 2 3); vertex 0 in the triangle wants normal 1, so it
    // is split into a new vertex 5 at the same place with the same texture coordinate.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 1}));
    ASSERT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.positions[5].x, 0.0f);
    EXPECT_EQ(mesh.positions[4].x, 2.0f);
    EXPECT_EQ(mesh.normals[0].z, -1.0f);
    EXPECT_EQ(mesh.normals[5].y, 1.0f);
    EXPECT_EQ(mesh.normals[4].z, -1.0f);
    EXPECT_EQ(mesh.texcoords[5].u, 0.0f);
    EXPECT_EQ(mesh.texcoords[5].v, 1.0f);
    EXPECT_EQ(mesh.texcoords[4].u, 2.0f);
    EXPECT_TRUE(mesh.hasNormals && mesh.hasTexcoords);
    // There is no Frame around this mesh, so the transform stays the identity.
    EXPECT_EQ(mesh.transform.m[3][3], 1.0f);
}

TEST(XFileRead, NestedFramesComposeTheirTransformsInnermostFirst) {
    Tokens t;
    t.Name("Frame").Name("outer").Open();
    t.Name("FrameTransformMatrix")
        .Open()
        .Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1})
        .Close();
    t.Name("Frame").Open();
    t.Name("Mesh")
        .Open()
        .Ints({3})
        .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
        .Ints({1, 3, 0, 1, 2})
        .Close();
    // Scale by 2 in the inner frame, after the mesh: order inside a frame does not matter.
    t.Name("FrameTransformMatrix")
        .Open()
        .Floats({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})
        .Close();
    t.Close().Close();
    const std::vector<uint8_t> file = t.File();
    XMesh mesh;
    ASSERT_EQ(ReadXFile(file.data(), file.size(), mesh), XFileStatus::Ok);
    // The inner scale takes x from 1 to 2 and the outer translation adds 10, giving 12. The
    // opposite order would give (1 + 10) * 2 = 22.
    const Vector3 p = MatrixTransformPoint(mesh.transform, {1, 0, 0});
    EXPECT_EQ(p.x, 12.0f);  // scaled first, then moved
    EXPECT_FALSE(mesh.hasNormals);
    // Without normals in the file the array is still filled, one zero entry per vertex, so it can
    // be indexed like the positions.
    EXPECT_EQ(mesh.normals.size(), 3u);
}

TEST(XFileRead, EightByteFloats) {
    Tokens t;
    // 1.5 and 0.25 are exact in both widths, so narrowing to float loses nothing and the checks
    // below can ask for equality.
    t.Name("Mesh").Open().Ints({3}).Doubles({0, 0, 0, 1.5, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
    t.Name("MeshTextureCoords").Open().Ints({3}).Doubles({0, 0, 0.25, 0, 0, 1}).Close().Close();
    const std::vector<uint8_t> file = t.File("xof 0303bin 0064");
    XMesh mesh;
    ASSERT_EQ(ReadXFile(file.data(), file.size(), mesh), XFileStatus::Ok);
    EXPECT_EQ(mesh.positions[1].x, 1.5f);
    EXPECT_EQ(mesh.texcoords[1].u, 0.25f);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(XFileWrite, RoundTripsBothEncodings) {
    XMesh sphere = Sphere(16, 8);
    sphere.transform = MatrixTranslation(1, 2, 3);
    for (XFileEncoding encoding : {XFileEncoding::Binary, XFileEncoding::Compressed}) {
        const std::vector<uint8_t> file = WriteXFile(sphere, encoding);
        XMesh read;
        ASSERT_EQ(ReadXFile(file.data(), file.size(), read), XFileStatus::Ok);
        ExpectSameMesh(read, sphere);
    }
}

// The planet's sphere needs about 50 blocks: each must be inflated with what came before it.
TEST(XFileWrite, LargeCompressedMeshSpansManyChainedBlocks) {
    const XMesh sphere = Sphere(128, 64);
    const std::vector<uint8_t> binary = WriteXFile(sphere, XFileEncoding::Binary);
    const std::vector<uint8_t> compressed = WriteXFile(sphere, XFileEncoding::Compressed);
    EXPECT_EQ(std::string(compressed.begin(), compressed.begin() + 16), "xof 0303bzip0032");
    EXPECT_EQ(StatedSize(compressed), binary.size());  // the stated size counts the header
    // Guards the test itself: with a smaller mesh the chaining between blocks would hardly be
    // exercised.
    EXPECT_GT(binary.size(), 20 * kMszipBlockSize);
    XMesh read;
    ASSERT_EQ(ReadXFile(compressed.data(), compressed.size(), read), XFileStatus::Ok);
    ExpectSameMesh(read, sphere);
}

TEST(XFileRead, EveryCutOfAFileIsTruncated) {
    // Kept small because the file is read again for nearly every possible length.
    const XMesh sphere = Sphere(3, 2);
    for (XFileEncoding encoding : {XFileEncoding::Binary, XFileEncoding::Compressed}) {
        const std::vector<uint8_t> file = WriteXFile(sphere, encoding);
        // The writer puts everything inside one top-level Frame, so a binary file cut anywhere
        // behind its header still has an open object and must read as Truncated, not Invalid.
        for (size_t size = 0; size < file.size(); ++size) {
            if (size == 16 && encoding == XFileEncoding::Binary) {
                continue;  // a header alone is a well-formed file without a mesh
            }
            XMesh mesh;
            ASSERT_EQ(ReadXFile(file.data(), size, mesh), XFileStatus::Truncated) << size;
            ASSERT_TRUE(mesh.positions.empty() && mesh.indices.empty());
        }
    }
}

TEST(XFileRead, HeadersAreJudgedByKind) {
    // A valid body behind all the headers, so the status can only come from the header.
    const std::vector<uint8_t> body = SquareMesh().bytes;
    struct Case {
        const char* header;
        XFileStatus status;
    };
    // Text, compressed text and version 2.3 are real kinds that this reader does not take, hence
    // Unsupported. A float size of 16, an unknown format name and a capitalised magic are no .x
    // headers at all, hence Invalid.
    const Case cases[] = {
        {"xof 0303txt 0032", XFileStatus::Unsupported},
        {"xof 0303tzip0032", XFileStatus::Unsupported},
        {"xof 0203bin 0032", XFileStatus::Unsupported},
        {"xof 0303bin 0016", XFileStatus::Invalid},
        {"xof 0303abc 0032", XFileStatus::Invalid},
        {"XOF 0303bin 0032", XFileStatus::Invalid},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file(c.header, c.header + 16);
        file.insert(file.end(), body.begin(), body.end());
        XMesh mesh;
        EXPECT_EQ(ReadXFile(file.data(), file.size(), mesh), c.status) << c.header;
    }
}

TEST(XFileRead, RejectsCorruptAndOversizedContent) {
    // Returns a pointer because a lambda's deduced return type drops references: returning the
    // chain itself would yield a copy, and the tokens added afterwards would be lost.
    auto triangle = [](Tokens& t) { return &t.Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}); };
    struct Case {
        const char* what;
        Tokens tokens;
        XFileStatus status;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, XFileStatus status, auto build) {
        Tokens t;
        build(t);
        cases.push_back({what, t, status});
    };
    // With three vertices the highest index is 2, so 3 is the first one out of range.
    add("index past the vertices", XFileStatus::Invalid, [&](Tokens& t) {
        triangle(t.Name("Mesh").Open())->Ints({1, 3, 0, 1, 3}).Close();
    });
    add("two-cornered face", XFileStatus::Invalid, [&](Tokens& t) {
        triangle(t.Name("Mesh").Open())->Ints({1, 2, 0, 1, 0}).Close();
    });
    // The normal indices are all in range; only the face count, 2 against the mesh's 1, is wrong.
    add("face normals for another face count", XFileStatus::Invalid, [&](Tokens& t) {
        triangle(t.Name("Mesh").Open())->Ints({1, 3, 0, 1, 2});
        t.Name("MeshNormals")
            .Open()
            .Ints({1})
            .Floats({0, 0, 1})
            .Ints({2, 3, 0, 0, 0, 3, 0, 0, 0})
            .Close()
            .Close();
    });
    add("texture coordinates for another vertex count", XFileStatus::Invalid, [&](Tokens& t) {
        triangle(t.Name("Mesh").Open())->Ints({1, 3, 0, 1, 2});
        t.Name("MeshTextureCoords").Open().Ints({2}).Floats({0, 0, 1, 1}).Close().Close();
    });
    add("floats where integers belong", XFileStatus::Invalid,
        [&](Tokens& t) { t.Name("Mesh").Open().Floats({3}); });
    add("unknown token", XFileStatus::Invalid, [&](Tokens& t) { t.Word(99); });
    add("data left over before the close brace", XFileStatus::Invalid, [&](Tokens& t) {
        triangle(t.Name("Mesh").Open())->Ints({1, 3, 0, 1, 2, 7}).Close();
    });
    add("stray close brace", XFileStatus::Invalid, [&](Tokens& t) { t.Close(); });
    // No vertex data follows, so the cap has to be checked before the remaining size, or this
    // would read as Truncated.
    add("vertex count over the cap", XFileStatus::Unsupported,
        [&](Tokens& t) { t.Name("Mesh").Open().Ints({kXFileMaxVertices + 1}); });
    add("vertex count beyond the data", XFileStatus::Truncated, [&](Tokens& t) {
        t.Name("Mesh").Open().Ints({1000}).Floats({0, 0, 0});
    });
    // 0x40000000 values of four bytes are 2^32 bytes, which wraps to 0 in 32 bits and would pass a
    // size check done in that width.
    add("list count beyond the data", XFileStatus::Truncated,
        [&](Tokens& t) { t.Name("Mesh").Open().Word(6).Dword(0x40000000).Dword(3); });
    add("two meshes", XFileStatus::Unsupported, [&](Tokens& t) {
        for (int i = 0; i < 2; ++i) {
            triangle(t.Name("Mesh").Open())->Ints({1, 3, 0, 1, 2}).Close();
        }
    });
    add("no mesh", XFileStatus::Unsupported, [&](Tokens& t) { VectorTemplate(t); });
    // None of the frames is closed. The reader has to give up on the depth before it reaches the
    // end of the data, where the status would be Truncated.
    add("frames nested without end", XFileStatus::Unsupported, [&](Tokens& t) {
        for (int i = 0; i < 100; ++i) {
            t.Name("Frame").Open();
        }
    });

    for (const Case& c : cases) {
        const std::vector<uint8_t> file = c.tokens.File();
        XMesh mesh;
        EXPECT_EQ(ReadXFile(file.data(), file.size(), mesh), c.status) << c.what;
    }
}

TEST(XFileRead, RejectsBadCompressedFraming) {
    const std::vector<uint8_t> good = WriteXFile(Sphere(3, 2), XFileEncoding::Compressed);
    // Patches only the stated size and leaves the blocks intact.
    auto withSize = [&](uint32_t size) {
        std::vector<uint8_t> file = good;
        std::memcpy(file.data() + 16, &size, 4);
        return file;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        XFileStatus status;
    };
    // The stated size includes the 16-byte header, so 15 is impossible. With 100 too many the
    // blocks run out early, and with one too few they yield more than was announced.
    std::vector<Case> cases = {
        {"stated size below the header", withSize(15), XFileStatus::Invalid},
        {"stated size above the blocks", withSize(StatedSize(good) + 100), XFileStatus::Truncated},
        {"stated size below the blocks", withSize(StatedSize(good) - 1), XFileStatus::Invalid},
        {"stated size over the cap", withSize(0xFFFFFFFFu), XFileStatus::Unsupported},
    };
    std::vector<uint8_t> badSignature = good;
    // Offset 24 is the 16-byte header, the 4-byte stated size and 4 bytes that precede the block's
    // data.
    badSignature[24] = 'X';  // the "CK" of the first block
    cases.push_back({"block signature", badSignature, XFileStatus::Invalid});
    for (const Case& c : cases) {
        XMesh mesh;
        EXPECT_EQ(ReadXFile(c.file.data(), c.file.size(), mesh), c.status) << c.what;
    }
}

}  // namespace
