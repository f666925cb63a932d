/*
 * Reads a binary .x file, plain or compressed, into a triangle-list XMesh, and writes an XMesh
 * back in the same form. ReadXFile checks the header, inflates the body if needed and gives it to
 * a Parser, which pulls tokens from a TokenReader and fills a FileMesh; BuildTriangleList then
 * makes triangles with one normal per vertex. The parse steps share the reader's position, open
 * list and first error, so each must start exactly where the last one stopped. A failure travels
 * up as false, and ReadXFile asks the reader for its cause.
 */
#include "gfx/xfile.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "gfx/mszip.h"

namespace {

// Binary .x tokens: little-endian 16-bit words, some followed by a record.
enum Token : uint16_t {
    kTokenName = 1,
    kTokenString = 2,
    kTokenInteger = 3,
    kTokenGuid = 5,
    kTokenIntegerList = 6,
    kTokenFloatList = 7,
    kTokenOpenBrace = 10,
    kTokenCloseBrace = 11,
    kTokenComma = 19,
    kTokenSemicolon = 20,
    kTokenTemplate = 31,
};

constexpr size_t kHeaderSize = 16;
// Present in compressed files alone, between the header and the blocks: a 32-bit total size.
constexpr size_t kCompressedSizeField = 4;
constexpr size_t kGuidRecordSize = 16;
constexpr int kMaxNesting = 64;  // frames in frames; real files use a handful
// Marks a vertex that has no normal yet. A real normal index lies below a 32-bit count, so it
// cannot equal this value.
constexpr uint32_t kNone = 0xFFFFFFFFu;

uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before the shift; as a promoted int, a top byte of 0x80 or more
// shifted by 24 would not fit.
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks a binary token stream. Data members are read one value at a time from whatever integer
// or float list is open; a list may hold the values of several members, or a member may take
// several lists, as writers choose. The first error sticks and every later read fails.
class TokenReader {
  public:
    TokenReader(const uint8_t* data, size_t size, size_t floatSize)
        : data_(data), size_(size), floatSize_(floatSize) {}

    XFileStatus error() const { return error_; }
    bool AtEnd() const { return pos_ == size_; }
    // Cannot wrap, because pos_ moves forward only after a check against this value and so stays
    // at or below size_.
    uint64_t Remaining() const { return size_ - pos_; }
    bool ListDrained() const { return listLeft_ == 0; }

    // Returns false so that callers can write "return Fail(...)". A second call keeps the first
    // status, which lets outer methods report a general error without hiding the precise one.
    bool Fail(XFileStatus status) {
        if (error_ == XFileStatus::Ok) {
            error_ = status;
        }
        return false;
    }

    // The reads that take bytes from the stream pass through here, so this is where the sticky
    // error and the end of input are enforced. The count is 64-bit so that a record's item count
    // times its item size arrives unwrapped.
    bool Skip(uint64_t n) {
        if (error_ != XFileStatus::Ok) {
            return false;
        }
        if (n > Remaining()) {
            return Fail(XFileStatus::Truncated);
        }
        pos_ += static_cast<size_t>(n);
        return true;
    }

    bool Word(uint16_t& v) {
        // The offset is saved first because Skip moves pos_ past the value once it has checked
        // that the bytes are there.
        const size_t at = pos_;
        if (!Skip(2)) {
            return false;
        }
        v = LoadU16(data_ + at);
        return true;
    }

    bool Dword(uint32_t& v) {
        const size_t at = pos_;
        if (!Skip(4)) {
            return false;
        }
        v = LoadU32(data_ + at);
        return true;
    }

    // Reads 4 or 8 bytes as the header's float size says; doubles are narrowed to float. memcpy is
    // used because a value may start at any byte offset, not just an aligned one.
    bool Real(float& v) {
        const size_t at = pos_;
        if (!Skip(floatSize_)) {
            return false;
        }
        if (floatSize_ == 4) {
            std::memcpy(&v, data_ + at, 4);
        } else {
            double d;
            std::memcpy(&d, data_ + at, 8);
            v = static_cast<float>(d);
        }
        return true;
    }

    // Leaves pos_ alone, so whichever method is chosen next can read the same token again.
    bool Peek(uint16_t& token) {
        if (Remaining() < 2) {
            return Fail(XFileStatus::Truncated);
        }
        token = LoadU16(data_ + pos_);
        return true;
    }

    // The record of a TOKEN_NAME whose token word was already read.
    bool NameRecord(std::string& name) {
        uint32_t length = 0;
        if (!Dword(length)) {
            return false;
        }
        const size_t at = pos_;
        // The length is checked against the input before the string is built, so a false length
        // cannot cause a large allocation.
        if (!Skip(length)) {
            return false;
        }
        name.assign(reinterpret_cast<const char*>(data_ + at), length);
        return true;
    }

    // Consumes the record that follows `token` (its word already read), for skipping.
    bool SkipRecord(uint16_t token) {
        uint32_t count = 0;
        switch (token) {
            case kTokenName:
                return Dword(count) && Skip(count);
            case kTokenString:
                return Dword(count) && Skip(count) && SkipStringTerminator();
            case kTokenInteger:
                return Skip(4);
            case kTokenGuid:
                return Skip(kGuidRecordSize);
            case kTokenIntegerList:
                return Dword(count) && Skip(uint64_t{count} * 4);
            case kTokenFloatList:
                return Dword(count) && Skip(uint64_t{count} * floatSize_);
            default:
                // Stand-alone tokens carry no record; unknown values are not tokens at all.
                if (token >= 10 && token <= 20) {
                    return true;
                }
                if (token == kTokenTemplate || (token >= 40 && token <= 52)) {
                    return true;
                }
                return Fail(XFileStatus::Invalid);
        }
    }

    bool DataDword(uint32_t& v) {
        if (!OpenList(kTokenIntegerList)) {
            return false;
        }
        // A lone integer leaves listLeft_ at 0, so it must return before the decrement below,
        // which would wrap the counter. Clearing the type ends its use, and the next read looks
        // for a new token.
        if (listType_ == kTokenInteger) {
            listType_ = 0;
            return Dword(v);
        }
        --listLeft_;
        return Dword(v);
    }

    bool DataFloat(float& v) {
        if (!OpenList(kTokenFloatList)) {
            return false;
        }
        --listLeft_;
        return Real(v);
    }

  private:
    // Makes sure a value of the wanted list type is next, opening lists and stepping over the
    // separators some writers put between members.
    bool OpenList(uint16_t wanted) {
        // Runs until a list with values is open. An empty list leaves listLeft_ at 0 and is
        // stepped over whatever its type, since the type is compared only after the loop. With two
        // values left in a list the loop is not entered at all.
        while (listLeft_ == 0) {
            uint16_t token = 0;
            if (!Word(token)) {
                return false;
            }
            if (token == kTokenComma || token == kTokenSemicolon) {
                continue;
            }
            if (token == kTokenInteger && wanted == kTokenIntegerList) {
                listType_ = kTokenInteger;  // a lone integer: its value follows directly
                return true;
            }
            if (token != kTokenIntegerList && token != kTokenFloatList) {
                return Fail(XFileStatus::Invalid);
            }
            uint32_t count = 0;
            if (!Dword(count)) {
                return false;
            }
            // Checking the whole list here means the single reads that follow cannot run out of
            // input halfway. The product is 64-bit: 0x40000000 integers make 0x100000000 bytes,
            // which would wrap to 0 in 32 bits.
            const uint64_t bytes = uint64_t{count} * (token == kTokenFloatList ? floatSize_ : 4);
            if (bytes > Remaining()) {
                return Fail(XFileStatus::Truncated);
            }
            listType_ = token;
            listLeft_ = count;
        }
        // An open list must be used up before the other type can be read, so asking for a float
        // while integers are left is an error, not a reason to skip them.
        if (listType_ != wanted) {
            return Fail(XFileStatus::Invalid);
        }
        return true;
    }

    // The documented record ends a string with a 4-byte terminator token; accept the 2-byte
    // form too, which shows as a separator not followed by a zero high word.
    bool SkipStringTerminator() {
        uint16_t low = 0;
        if (!Word(low)) {
            return false;
        }
        if (low != kTokenComma && low != kTokenSemicolon) {
            return Fail(XFileStatus::Invalid);
        }
        // Zero is not a token value, so a zero word here can only be the upper half of a 4-byte
        // terminator. Bytes 14 00 00 00 are taken whole; for 14 00 0B 00 only the first two are
        // taken and the close brace stays for the caller.
        if (Remaining() >= 2 && LoadU16(data_ + pos_) == 0) {
            pos_ += 2;
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t floatSize_;
    size_t pos_ = 0;
    // Type of the open list, or kTokenInteger between finding a lone integer and reading its
    // value.
    uint16_t listType_ = 0;
    // Values still unread in the open list. While it is not 0, pos_ points at a value and not at a
    // token, so structure must not be read.
    uint32_t listLeft_ = 0;
    XFileStatus error_ = XFileStatus::Ok;
};

// A mesh as the file states it, before normals are resolved and polygons split.
struct FileMesh {
    std::vector<Vector3> positions;
    // A triangle and then a quad are stored as 3,a,b,c,4,d,e,f,g, so the second face starts at
    // offset 4.
    std::vector<uint32_t> faces;  // per face: corner count, then that many indices
    uint32_t faceCount = 0;
    bool hasNormals = false;
    std::vector<Vector3> normals;
    std::vector<uint32_t> normalFaces;  // same shape as `faces`, indices into `normals`
    bool hasTexcoords = false;
    std::vector<TexCoord> texcoords;
    // Starts as identity and gathers the matrix of each frame around the mesh, innermost first.
    Matrix transform = MatrixIdentity();
};

// Recursive descent over nested objects. ParseObject and the Read...Object methods start just
// after the TOKEN_NAME word, with the name's record unread, and on success leave the reader past
// the object's close brace. When they return false, the reader either holds an error already or is
// given one by ParseChildren.
class Parser {
  public:
    explicit Parser(TokenReader& in) : in_(in) {}

    bool ParseFile() {
        while (!in_.AtEnd()) {
            uint16_t token = 0;
            if (!in_.Word(token)) {
                return false;
            }
            if (token == kTokenTemplate) {
                if (!SkipBlock()) {
                    return false;
                }
            } else if (token == kTokenName) {
                if (!ParseObject(0)) {
                    return false;
                }
            } else if (token != kTokenComma && token != kTokenSemicolon) {
                return in_.Fail(XFileStatus::Invalid);
            }
        }
        // A well-formed file without a mesh, an empty body included, ends here.
        if (!found_) {
            return in_.Fail(XFileStatus::Unsupported);
        }
        return true;
    }

    FileMesh& mesh() { return mesh_; }

  private:
    // Skips an object or template definition from just after its type name (or TOKEN_TEMPLATE):
    // its optional name and GUID, then everything up to the close brace matching its open brace.
    bool SkipBlock() {
        // Before the first open brace depth is 0, and only names and GUIDs may appear. Inside,
        // records are stepped over by size, so bytes in a string or list that look like a brace
        // are not counted. For "{ { } }" depth goes 1, 2, 1, 0 and the last brace ends the block.
        int depth = 0;
        for (;;) {
            uint16_t token = 0;
            if (!in_.Word(token) || !in_.SkipRecord(token)) {
                return false;
            }
            if (token == kTokenOpenBrace) {
                if (++depth > kMaxNesting) {
                    return in_.Fail(XFileStatus::Unsupported);
                }
            } else if (token == kTokenCloseBrace) {
                if (depth == 0) {
                    return in_.Fail(XFileStatus::Invalid);
                }
                if (--depth == 0) {
                    return true;
                }
            } else if (depth == 0 && token != kTokenName && token != kTokenGuid) {
                return in_.Fail(XFileStatus::Invalid);
            }
        }
    }

    // An object whose TOKEN_NAME word was read: template name, optional instance name and GUID,
    // open brace, then what the template holds.
    bool ParseObject(int depth) {
        // Bounds the recursion through ParseFrame and ParseChildren, and with it the stack a file
        // can use. Top-level objects have depth 0, so depths 0 to 64 pass and 65 fails.
        if (depth > kMaxNesting) {
            return in_.Fail(XFileStatus::Unsupported);
        }
        std::string type;
        if (!in_.NameRecord(type)) {
            return false;
        }
        uint16_t token = 0;
        // The token is only peeked at because OpenObject and SkipBlock both expect to read it
        // themselves.
        if (!in_.Peek(token)) {
            return false;
        }
        if (token != kTokenName && token != kTokenGuid && token != kTokenOpenBrace) {
            return in_.Fail(XFileStatus::Invalid);
        }
        if (type == "Frame") {
            return OpenObject() && ParseFrame(depth);
        }
        if (type == "Mesh") {
            return OpenObject() && ParseMesh();
        }
        return SkipBlock();
    }

    // Steps over the instance name and GUID and the open brace.
    bool OpenObject() {
        // The name and the GUID are each optional but must come in this order. After each one the
        // next token is loaded, so the final test sees the first token that is neither.
        uint16_t token = 0;
        std::string ignored;
        if (!in_.Word(token)) {
            return false;
        }
        if (token == kTokenName) {
            if (!in_.NameRecord(ignored) || !in_.Word(token)) {
                return false;
            }
        }
        if (token == kTokenGuid) {
            if (!in_.Skip(kGuidRecordSize) || !in_.Word(token)) {
                return false;
            }
        }
        return token == kTokenOpenBrace || in_.Fail(XFileStatus::Invalid);
    }

    // Reads child objects up to the object's close brace. `child` is called for each child with
    // its type name read; it returns false on error. Data left unread in a list is an error.
    template <typename Child>
    bool ParseChildren(Child child) {
        // Catches objects with more data than their template was read for: a matrix list of 17
        // floats leaves one value behind and fails here, before that value could be taken for a
        // token.
        if (!in_.ListDrained()) {
            return in_.Fail(XFileStatus::Invalid);
        }
        for (;;) {
            uint16_t token = 0;
            if (!in_.Word(token)) {
                return false;
            }
            if (token == kTokenCloseBrace) {
                return true;
            }
            if (token == kTokenComma || token == kTokenSemicolon) {
                continue;
            }
            if (token == kTokenOpenBrace) {
                // A reference to a named object: { name [guid] }; not followed here.
                std::string ignored;
                uint16_t next = 0;
                if (!in_.Word(next) || next != kTokenName) {
                    return in_.Fail(XFileStatus::Invalid);
                }
                if (!in_.NameRecord(ignored) || !in_.Word(next)) {
                    return false;
                }
                if (next == kTokenGuid && (!in_.Skip(kGuidRecordSize) || !in_.Word(next))) {
                    return false;
                }
                if (next != kTokenCloseBrace) {
                    return in_.Fail(XFileStatus::Invalid);
                }
                continue;
            }
            // The child must consume everything from its name record to its own close brace, or
            // the loop would read its contents as siblings. If it has already set an error, that
            // one stays; a child that just returns false, as the leaf objects pass, turns into
            // Invalid.
            if (token != kTokenName || !child()) {
                return in_.Fail(XFileStatus::Invalid);
            }
        }
    }

    bool ParseFrame(int depth) {
        // Tells a mesh found inside this frame from one found earlier in a sibling, whose
        // transform this frame must not touch.
        const bool meshBefore = found_;
        Matrix local = MatrixIdentity();
        const bool ok = ParseChildren([&] {
            std::string type;
            if (!PeekChildType(type)) {
                return false;
            }
            if (type == "FrameTransformMatrix") {
                return ReadMatrixObject(local);
            }
            return ParseObject(depth + 1);
        });
        // Applied after all children are read, so the matrix may stand before or after the mesh in
        // the frame. For a mesh in B inside A, the recursion unwinds with B's matrix first and
        // then A's. A frame without a matrix contributes identity.
        if (ok && !meshBefore && found_) {
            // The mesh was inside this frame: its transform continues into the frame's parent.
            mesh_.transform = MatrixMultiply(mesh_.transform, local);
        }
        return ok;
    }

    // Reads a child's type name without consuming it, so ParseObject can read it again.
    bool PeekChildType(std::string& type) {
        // The copy has its own position and error, so in_ does not move. An error met by the copy
        // would be lost with it, hence the hand-over below.
        TokenReader probe = in_;
        return probe.NameRecord(type) || in_.Fail(probe.error());
    }

    bool ReadMatrixObject(Matrix& m) {
        std::string type;
        if (!in_.NameRecord(type) || !OpenObject()) {
            return false;
        }
        // Values fill the matrix row by row: the seventh, i = 6, goes to m[1][2]. They may be
        // spread over several lists.
        for (int i = 0; i < 16; ++i) {
            if (!in_.DataFloat(m.m[i / 4][i % 4])) {
                return false;
            }
        }
        return ParseChildren([] { return false; });
    }

    // A count of items each taking at least `bytesEach` bytes of the remaining input.
    bool ReadCount(uint32_t& count, uint32_t cap, uint64_t bytesEach) {
        if (!in_.DataDword(count)) {
            return false;
        }
        if (count > cap) {
            return in_.Fail(XFileStatus::Unsupported);
        }
        // Runs before the caller sizes a vector, so a small file cannot ask for a huge allocation:
        // a count of 1000 with 12 bytes each needs at least 12000 bytes left. With 8-byte floats
        // this is a lower bound, and the reads themselves catch the rest.
        if (uint64_t{count} * bytesEach > in_.Remaining()) {
            return in_.Fail(XFileStatus::Truncated);
        }
        return true;
    }

    bool ReadVectors(uint32_t count, std::vector<Vector3>& out) {
        out.resize(count);
        for (Vector3& v : out) {
            if (!in_.DataFloat(v.x) || !in_.DataFloat(v.y) || !in_.DataFloat(v.z)) {
                return false;
            }
        }
        return true;
    }

    // `count` faces, each a corner count and that many indices below `limit`. When `shape` is
    // given, each face must have the same corner count as the face at the same place there.
    bool ReadFaces(uint32_t count, uint32_t limit, const std::vector<uint32_t>* shape,
                   std::vector<uint32_t>& out) {
        out.clear();
        // Offset of the current face in `shape`, kept in step with `out`. The caller must pass a
        // shape holding at least `count` faces, or the lookup would run past its end.
        size_t at = 0;
        for (uint32_t f = 0; f < count; ++f) {
            uint32_t corners = 0;
            if (!in_.DataDword(corners)) {
                return false;
            }
            // The range test also keeps later code simple: each face gives at least one triangle,
            // and corners + 1 cannot overflow.
            if (corners < 3 || corners > kXFileMaxPolygonCorners ||
                (shape && (*shape)[at] != corners)) {
                return in_.Fail(XFileStatus::Invalid);
            }
            if (uint64_t{corners} * 4 > in_.Remaining()) {
                return in_.Fail(XFileStatus::Truncated);
            }
            out.push_back(corners);
            for (uint32_t c = 0; c < corners; ++c) {
                uint32_t index = 0;
                if (!in_.DataDword(index)) {
                    return false;
                }
                if (index >= limit) {
                    return in_.Fail(XFileStatus::Invalid);
                }
                out.push_back(index);
            }
            at += corners + 1;
        }
        return true;
    }

    bool ParseMesh() {
        if (found_) {
            return in_.Fail(XFileStatus::Unsupported);
        }
        // Set before any data is read. ParseFrame relies on it to see that the mesh is below it,
        // and a second mesh anywhere in the file is refused by the test above.
        found_ = true;
        uint32_t vertexCount = 0;
        // The order is that of the data in the file. The smallest vertex is three 4-byte floats,
        // 12 bytes; the smallest face is a corner count and three indices, 16 bytes. Indices are
        // checked against the vertex count, so BuildTriangleList can use them unchecked.
        if (!ReadCount(vertexCount, kXFileMaxVertices, 12) ||
            !ReadVectors(vertexCount, mesh_.positions) ||
            !ReadCount(mesh_.faceCount, kXFileMaxFaces, 16) ||
            !ReadFaces(mesh_.faceCount, vertexCount, nullptr, mesh_.faces)) {
            return false;
        }
        return ParseChildren([&] {
            std::string type;
            if (!PeekChildType(type)) {
                return false;
            }
            if (type == "MeshNormals") {
                return ReadNormalsObject();
            }
            if (type == "MeshTextureCoords") {
                return ReadTexcoordsObject(vertexCount);
            }
            // SkipBlock starts after the type name, so the name record that was only peeked at has
            // to be consumed first.
            std::string skipped;
            return in_.NameRecord(skipped) && SkipBlock();
        });
    }

    bool ReadNormalsObject() {
        std::string type;
        uint32_t normalCount = 0;
        uint32_t faceCount = 0;
        if (mesh_.hasNormals) {
            return in_.Fail(XFileStatus::Invalid);
        }
        if (!in_.NameRecord(type) || !OpenObject() ||
            !ReadCount(normalCount, kXFileMaxVertices, 12) ||
            !ReadVectors(normalCount, mesh_.normals) || !ReadCount(faceCount, kXFileMaxFaces, 16)) {
            return false;
        }
        // Must come before ReadFaces, which walks mesh_.faces as the shape and depends on both
        // having the same number of faces. The number of normals itself may differ from the number
        // of vertices.
        if (faceCount != mesh_.faceCount) {
            return in_.Fail(XFileStatus::Invalid);
        }
        if (!ReadFaces(faceCount, normalCount, &mesh_.faces, mesh_.normalFaces)) {
            return false;
        }
        mesh_.hasNormals = true;
        return ParseChildren([] { return false; });
    }

    bool ReadTexcoordsObject(uint32_t vertexCount) {
        std::string type;
        uint32_t count = 0;
        if (mesh_.hasTexcoords) {
            return in_.Fail(XFileStatus::Invalid);
        }
        if (!in_.NameRecord(type) || !OpenObject() || !ReadCount(count, kXFileMaxVertices, 8)) {
            return false;
        }
        // Texture coordinates have no index list of their own; entry i belongs to vertex i, so the
        // counts must agree.
        if (count != vertexCount) {
            return in_.Fail(XFileStatus::Invalid);
        }
        mesh_.texcoords.resize(count);
        for (TexCoord& t : mesh_.texcoords) {
            if (!in_.DataFloat(t.u) || !in_.DataFloat(t.v)) {
                return false;
            }
        }
        mesh_.hasTexcoords = true;
        return ParseChildren([] { return false; });
    }

    TokenReader& in_;
    FileMesh mesh_;
    // Whether a Mesh object has been entered, at any depth.
    bool found_ = false;
};

// Turns polygons into triangles and gives every (vertex, normal) pair its own vertex.
void BuildTriangleList(const FileMesh& file, XMesh& out) {
    // Original vertices keep their indices and split copies are appended after them. Positions,
    // normals and texcoords must grow together, since one index addresses all three. A vertex that
    // gets no normal keeps the zero one.
    const size_t vertexCount = file.positions.size();
    out.positions = file.positions;
    out.normals.assign(vertexCount, Vector3{0.0f, 0.0f, 0.0f});
    out.texcoords = file.hasTexcoords ? file.texcoords
                                      : std::vector<TexCoord>(vertexCount, TexCoord{0.0f, 0.0f});
    out.hasNormals = file.hasNormals;
    out.hasTexcoords = file.hasTexcoords;
    out.transform = file.transform;

    std::vector<uint32_t> normalOf(vertexCount, kNone);
    std::unordered_map<uint64_t, uint32_t> splits;
    auto resolve = [&](uint32_t vertex, uint32_t normal) -> uint32_t {
        if (!file.hasNormals) {
            return vertex;
        }
        // The first normal to reach a vertex claims the original slot. With 8 vertices, corners
        // that use vertex 7 with normals 2, 5, 2, 5 resolve to 7, 8, 7, 8: normal 2 claims slot 7,
        // and normal 5 adds vertex 8 once and finds it again.
        if (normalOf[vertex] == kNone) {
            normalOf[vertex] = normal;
            out.normals[vertex] = file.normals[normal];
        }
        if (normalOf[vertex] == normal) {
            return vertex;
        }
        // Vertex in the upper half and normal in the lower half make a key that no other pair
        // shares.
        const uint64_t key = (uint64_t{vertex} << 32) | normal;
        const auto found = splits.find(key);
        if (found != splits.end()) {
            return found->second;
        }
        const uint32_t added = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(file.positions[vertex]);
        out.normals.push_back(file.normals[normal]);
        out.texcoords.push_back(out.texcoords[vertex]);
        splits.emplace(key, added);
        return added;
    };

    std::vector<uint32_t> corners;
    for (size_t at = 0; at < file.faces.size();) {
        const uint32_t count = file.faces[at];
        corners.clear();
        for (uint32_t c = 0; c < count; ++c) {
            // One offset serves both arrays because ReadFaces made the normal faces match the
            // corner counts of the mesh faces. normalFaces is empty without normals, so it must
            // not be indexed then.
            const uint32_t normal = file.hasNormals ? file.normalFaces[at + 1 + c] : kNone;
            corners.push_back(resolve(file.faces[at + 1 + c], normal));
        }
        // Splits the polygon as a fan around its first corner: quad 0,1,2,3 gives 0,1,2 and 0,2,3,
        // and n corners give n - 2 triangles in the same winding.
        for (uint32_t c = 1; c + 1 < count; ++c) {
            out.indices.push_back(corners[0]);
            out.indices.push_back(corners[c]);
            out.indices.push_back(corners[c + 1]);
        }
        at += count + 1;
    }
}

// Checks the 16-byte header; gives the float size and whether the body is compressed.
XFileStatus ReadHeader(const uint8_t* p, size_t size, size_t& floatSize, bool& compressed) {
    if (size < kHeaderSize) {
        return XFileStatus::Truncated;
    }
    if (std::memcmp(p, "xof ", 4) != 0) {
        return XFileStatus::Invalid;
    }
    // Only the major version is compared; the two minor digits after it are accepted as they are.
    if (std::memcmp(p + 4, "03", 2) != 0) {
        return XFileStatus::Unsupported;
    }
    // The header fields have no terminating zero, hence memcmp with fixed lengths. Known text
    // formats count as Unsupported, anything else unknown as Invalid.
    const char* format = reinterpret_cast<const char*>(p + 8);
    if (std::memcmp(format, "bin ", 4) == 0) {
        compressed = false;
    } else if (std::memcmp(format, "bzip", 4) == 0) {
        compressed = true;
    } else if (std::memcmp(format, "txt ", 4) == 0 || std::memcmp(format, "tzip", 4) == 0) {
        return XFileStatus::Unsupported;
    } else {
        return XFileStatus::Invalid;
    }
    if (std::memcmp(p + 12, "0032", 4) == 0) {
        floatSize = 4;
    } else if (std::memcmp(p + 12, "0064", 4) == 0) {
        floatSize = 8;
    } else {
        return XFileStatus::Invalid;
    }
    return XFileStatus::Ok;
}

// The blocks' status as the file's: a file whose blocks claim more than the cap is a kind this
// reader does not take, as its header says.
XFileStatus FromMszip(MszipStatus status) {
    return status == ParseStatus::TooLarge ? ParseStatus::Unsupported : status;
}

// Token stream writer.
class TokenWriter {
  public:
    void Word(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v & 0xFF));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // Stores the 4-byte form, which is why the headers written below must say "0032".
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Dword(bits);
    }
    void Name(const char* name) {
        // The length goes in front and no terminating zero is stored, just as NameRecord reads it
        // back.
        const size_t length = std::strlen(name);
        Word(kTokenName);
        Dword(static_cast<uint32_t>(length));
        out_.insert(out_.end(), name, name + length);
    }
    void IntegerList(const std::vector<uint32_t>& values) {
        Word(kTokenIntegerList);
        Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) {
            Dword(v);
        }
    }
    void FloatList(const std::vector<float>& values) {
        Word(kTokenFloatList);
        Dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            Float(v);
        }
    }
    std::vector<uint8_t>& bytes() { return out_; }

  private:
    std::vector<uint8_t> out_;
};

std::vector<float> Flatten(const std::vector<Vector3>& vectors) {
    std::vector<float> out;
    out.reserve(vectors.size() * 3);
    for (const Vector3& v : vectors) {
        out.insert(out.end(), {v.x, v.y, v.z});
    }
    return out;
}

// nFaces, then per triangle: 3 and its indices.
std::vector<uint32_t> FaceList(const std::vector<uint32_t>& indices) {
    std::vector<uint32_t> out;
    // One count plus four values per triangle: 6 indices make 2 triangles and 9 values. Indices
    // beyond a multiple of three are left out of both the count and the loop, so 7 indices give
    // the same list.
    out.reserve(1 + indices.size() / 3 * 4);
    out.push_back(static_cast<uint32_t>(indices.size() / 3));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        out.insert(out.end(), {3u, indices[i], indices[i + 1], indices[i + 2]});
    }
    return out;
}

}  // namespace

XFileStatus ReadXFile(const void* data, size_t size, XMesh& mesh) {
    // Cleared first and filled only after the parse has succeeded, so any failure leaves the
    // caller with an empty mesh.
    mesh = XMesh{};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t floatSize = 4;
    bool compressed = false;
    XFileStatus status = ReadHeader(p, size, floatSize, compressed);
    if (status != XFileStatus::Ok) {
        return status;
    }
    const uint8_t* body = p + kHeaderSize;
    size_t bodySize = size - kHeaderSize;
    // Declared outside the branch because body points into it and the reader keeps that pointer
    // until parsing ends.
    std::vector<uint8_t> inflated;
    if (compressed) {
        if (bodySize < kCompressedSizeField) {
            return XFileStatus::Truncated;
        }
        // The stated size counts the 16-byte header, which the blocks do not hold.
        const uint32_t total = LoadU32(body);
        if (total < kHeaderSize) {
            return XFileStatus::Invalid;
        }
        // The test above keeps this subtraction from wrapping; a stated total of 1000 asks for 984
        // bytes of tokens.
        status =
            FromMszip(MszipDecompress(body + kCompressedSizeField, bodySize - kCompressedSizeField,
                                      total - kHeaderSize, inflated));
        if (status != XFileStatus::Ok) {
            return status;
        }
        body = inflated.data();
        bodySize = inflated.size();
    }
    TokenReader reader(body, bodySize, floatSize);
    Parser parser(reader);
    if (!parser.ParseFile()) {
        return reader.error();
    }
    BuildTriangleList(parser.mesh(), mesh);
    return XFileStatus::Ok;
}

// Writes one frame holding its matrix and one mesh. Data must precede child objects inside the
// mesh, because ParseMesh reads vertices and faces before it looks for children.
std::vector<uint8_t> WriteXFile(const XMesh& mesh, XFileEncoding encoding) {
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.positions.size());
    TokenWriter w;
    w.Name("Frame");
    w.Name("Root");
    w.Word(kTokenOpenBrace);

    w.Name("FrameTransformMatrix");
    w.Word(kTokenOpenBrace);
    // Relies on the sixteen matrix values lying row after row in memory, the order
    // ReadMatrixObject fills them in.
    w.FloatList(std::vector<float>(&mesh.transform.m[0][0], &mesh.transform.m[0][0] + 16));
    w.Word(kTokenCloseBrace);

    const std::vector<uint32_t> faces = FaceList(mesh.indices);
    w.Name("Mesh");
    w.Word(kTokenOpenBrace);
    w.IntegerList({vertexCount});
    w.FloatList(Flatten(mesh.positions));
    w.IntegerList(faces);

    w.Name("MeshNormals");
    w.Word(kTokenOpenBrace);
    w.IntegerList({vertexCount});
    // Works on a copy so that a short or missing normal array can be padded with zeros to one per
    // vertex. With faces and normal faces alike, each vertex meets a single normal on reading and
    // none is split.
    std::vector<Vector3> normals = mesh.normals;
    normals.resize(vertexCount, Vector3{0.0f, 0.0f, 0.0f});
    w.FloatList(Flatten(normals));
    w.IntegerList(faces);  // normals are indexed like the vertices
    w.Word(kTokenCloseBrace);

    w.Name("MeshTextureCoords");
    w.Word(kTokenOpenBrace);
    w.IntegerList({vertexCount});
    std::vector<float> uv;
    uv.reserve(size_t{vertexCount} * 2);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // Missing coordinates become zero, because the reader demands exactly one pair per vertex.
        const TexCoord t = i < mesh.texcoords.size() ? mesh.texcoords[i] : TexCoord{0.0f, 0.0f};
        uv.insert(uv.end(), {t.u, t.v});
    }
    w.FloatList(uv);
    w.Word(kTokenCloseBrace);

    w.Word(kTokenCloseBrace);  // Mesh
    w.Word(kTokenCloseBrace);  // Frame

    const std::vector<uint8_t>& tokens = w.bytes();
    std::vector<uint8_t> file;
    if (encoding == XFileEncoding::Binary) {
        const char header[] = "xof 0303bin 0032";
        // The literal has 16 characters and a terminating zero; copying kHeaderSize bytes leaves
        // the zero out.
        file.assign(header, header + kHeaderSize);
        file.insert(file.end(), tokens.begin(), tokens.end());
        return file;
    }
    const char header[] = "xof 0303bzip0032";
    file.assign(header, header + kHeaderSize);
    // The header is counted in but this size field is not, mirroring the subtraction in ReadXFile:
    // 984 bytes of tokens are stated as 1000.
    const uint32_t total = static_cast<uint32_t>(tokens.size() + kHeaderSize);
    for (int i = 0; i < 4; ++i) {
        file.push_back(static_cast<uint8_t>(total >> (8 * i)));
    }
    const std::vector<uint8_t> blocks = MszipCompress(tokens.data(), tokens.size());
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}
