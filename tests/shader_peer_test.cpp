// The project's shader assembler against Wine's D3DX assembler: the same program text must give
// the same token stream, instruction by instruction, for single instructions of every kind the
// assembler takes, for whole programs like the planet's, and for every program text the project
// ships (QUORVANE_SHADER_TEXTS, '|'-separated paths, possibly none).
#include <windows.h>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/shader_assembler.h"
#include "tests/d3dx_peer.h"

#ifndef QUORVANE_SHADER_TEXTS
#define QUORVANE_SHADER_TEXTS ""
#endif

namespace {

using AssembleFn = HRESULT(WINAPI*)(const char*, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                    ID3DXBuffer**, ID3DXBuffer**);

std::string Hex(const std::vector<uint32_t>& tokens) {
    std::string out;
    char word[12];
    for (uint32_t t : tokens) {
        std::snprintf(word, sizeof word, "%08X ", static_cast<unsigned>(t));
        out += word;
    }
    return out;
}

// The stream with its declarations first, then its constant definitions, then the rest, each
// group in its own order. Wine's assembler writes every dcl, then every def, then the code,
// wherever they stood in the text; ours keeps the text's order. The runtime reads dcl and def
// wherever they are, so only this grouping is forgiven: every token is still compared.
std::vector<uint32_t> Canonical(const std::vector<uint32_t>& tokens) {
    constexpr uint32_t kOpcodeMask = 0xFFFF;
    constexpr uint32_t kDcl = 31, kDef = 81, kEnd = 0xFFFF;
    if (tokens.size() < 2) {
        return tokens;
    }
    std::vector<uint32_t> declarations, definitions, code;
    size_t i = 1;
    while (i < tokens.size() && tokens[i] != kEnd) {
        const uint32_t opcode = tokens[i] & kOpcodeMask;
        // A def carries its four floats raw, so its length is fixed rather than read from the
        // parameter bit that the floats may or may not have.
        size_t end = i + 1;
        if (opcode == kDef) {
            end = std::min(tokens.size(), i + 6);
        } else {
            while (end < tokens.size() && (tokens[end] & 0x80000000u)) {
                ++end;
            }
        }
        auto& group = opcode == kDcl ? declarations : opcode == kDef ? definitions : code;
        group.insert(group.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i),
                     tokens.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    std::vector<uint32_t> out = {tokens[0]};
    out.insert(out.end(), declarations.begin(), declarations.end());
    out.insert(out.end(), definitions.begin(), definitions.end());
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
    return out;
}

class ShaderPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.loaded()) << "Wine's d3dx9_43.dll is missing";
        assemble_ = peer_.Get<AssembleFn>("D3DXAssembleShader");
        ASSERT_NE(assemble_, nullptr);
    }

    // Wine's tokens for `text`, or empty with its messages in `errors`.
    std::vector<uint32_t> Theirs(const std::string& text, std::string& errors) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* messages = nullptr;
        const HRESULT hr = assemble_(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr,
                                     0, &code, &messages);
        errors.clear();
        if (messages != nullptr) {
            errors.assign(static_cast<const char*>(messages->GetBufferPointer()),
                          messages->GetBufferSize());
            messages->Release();
        }
        std::vector<uint32_t> tokens;
        if (SUCCEEDED(hr) && code != nullptr) {
            const auto* first = static_cast<const uint32_t*>(code->GetBufferPointer());
            tokens.assign(first, first + code->GetBufferSize() / 4);
        }
        if (code != nullptr) {
            code->Release();
        }
        return tokens;
    }

    // Assembles `body` (no version line) for `profile` both ways and compares the streams.
    // `wineText` is what Wine gets: the body with the version line in front.
    void ExpectSame(const std::string& wineText, const ShaderAssembly& ours,
                    const std::string& what) {
        std::string errors;
        const std::vector<uint32_t> theirs = Theirs(wineText, errors);
        ASSERT_FALSE(theirs.empty()) << what << ": D3DX refused it:\n" << errors;
        ASSERT_TRUE(ours.ok) << what << ":\n" << ours.messages;
        EXPECT_EQ(Canonical(ours.tokens), Canonical(theirs))
            << what << "\n ours:   " << Hex(ours.tokens) << "\n theirs: " << Hex(theirs);
    }

    void ExpectSameProgram(const std::string& text, const char* profile, const std::string& what) {
        ExpectSame(text, AssembleShader(text.data(), text.size(), profile), what);
    }

    D3dxPeer peer_;
    AssembleFn assemble_ = nullptr;
};

// One line of each kind the assembler takes: every instruction of each profile, every register
// kind as destination and source, masks, swizzles, negation, _sat and _pp, relative addressing,
// declarations and definitions.
const char* const kVertexLines[] = {
    "mov r0, v0",
    "add r1.xz, -r2.wzyx, c3.x",
    "sub r11.w, r0, c95",
    "mad oD0.w, r0.y, c[a0.x + 5].z, v1",
    "mul oD1, c7[a0.x], r0",
    "mov r0, c[a0.x]",
    "rcp r0.x, r1.w",
    "rsq r0, r1.z",
    "dp3 oT2.x, v3, r4",
    "dp4 oPos.y, v0, c5",
    "min r0, r1, c0.y",
    "max r0, r1, c0.w",
    "slt r0, r1, r2",
    "sge r0, r1.xy, c0",
    "exp r0, r1.x",
    "log r0.x, r1.y",
    "lit r0, r1",
    "dst r0, r1, r2",
    "frc r0.xy, r1",
    "m4x4 oPos, v0, c4",
    "m4x3 r0.xyz, v0, c90",
    "m3x4 r0, v0, c0",
    "m3x3 r0.xyz, v1, r4",
    "m3x2 r0.xy, v1, c8",
    "expp r0, r1.w",
    "logp r0, r1.w",
    "mov oT7.xy, v15",
    "mov oFog, r0.x",
    "mov oPts, c0.x",
    "mov a0.x, r1.y",
    "mov r0.yw, -v2.zwxy",
    "nop",
    "dcl_position v0",
    "dcl_normal v1",
    "dcl_texcoord3 v4",
    "dcl_tangent v3",
    "dcl_color1 v5",
    "dcl_blendweight v6",
    "dcl_psize v7",
    "def c10, 1.0, -0.5, 0, 2",
};

const char* const kPixelLines[] = {
    "texld r0, t0, s0",
    "texldp r1, r2, s3",
    "texldb r1, t7, s15",
    "mov_sat oC0, r0",
    "mov oC3, v1",
    "mov oDepth, r0.z",
    "mul_pp r0.xyz, r1.yzxw, -c2.zxyw",
    "add_sat_pp r0.xyz, r1.wzyx, c31",
    "sub r0, r1, r2",
    "mad r0.x, -c1.z, c2.x, t0.x",
    "rcp r0.x, r1.w",
    "rsq r0.w, r1.x",
    "dp3 r0, r1, r2",
    "dp4 r0.x, r1, r2",
    "min r0, r1, c0",
    "max r0, r1, c0.x",
    "exp r0, r1.x",
    "log r0, r1.y",
    "lrp r0, r1.x, r2, r3",
    "frc r0, r1",
    "m4x4 r0, t0, c28",
    "m4x3 r0.xyz, t0, c0",
    "m3x4 r0, t1, c4",
    "m3x3 r0.xyz, t0, c29",
    "m3x2 r0.xy, t0, c8",
    "pow r0, r1.x, c0.y",
    "crs r0.xyz, r1, r2",
    "abs r0, -r1",
    "nrm r0.xyz, r1",
    "texkill t1",
    "texkill r2",
    "cmp r0, -r1, c0, v0",
    "dp2add r0.x, r1, r2, c0.w",
    "nop",
    "dcl t0.xy",
    "dcl v1",
    "dcl_2d s1",
    "dcl_cube s0",
    "dcl_volume s2",
    "def c31, 0.25, 1, .5, 4.0",
};

TEST_F(ShaderPeer, SingleInstructions) {
    for (const char* line : kVertexLines) {
        ExpectSameProgram(std::string("vs_1_1\n") + line + "\n", "vs_1_1", line);
    }
    for (const char* line : kPixelLines) {
        ExpectSameProgram(std::string("ps_2_0\n") + line + "\n", "ps_2_0", line);
    }
}

// ps_2_0's sincos takes three sources (the value and the two helper constants), as documented;
// Wine 8's assembler refuses that form ("Wrong number of source registers"). Ours must assemble
// it; should Wine ever take it, the streams must then agree.
TEST_F(ShaderPeer, SincosWhereWineDiffers) {
    const std::string text = "ps_2_0\nsincos r0.xy, r1.x, c0, c1\n";
    const ShaderAssembly ours = AssembleShader(text.data(), text.size(), "ps_2_0");
    ASSERT_TRUE(ours.ok) << ours.messages;
    std::string errors;
    const std::vector<uint32_t> theirs = Theirs(text, errors);
    if (theirs.empty()) {
        std::printf("D3DX refuses ps_2_0 sincos with three sources: %s\n", errors.c_str());
    } else {
        EXPECT_EQ(ours.tokens, theirs)
            << "\n ours:   " << Hex(ours.tokens) << "\n theirs: " << Hex(theirs);
    }
}

TEST_F(ShaderPeer, WholePrograms) {
    // Transform by the matrix in c0-c3, normal through the world rotation in c4-c6, a clamped
    // light dot product with the direction in c7, texture coordinates through.
    ExpectSameProgram(
        "vs_1_1\n"
        "dcl_position v0\n"
        "dcl_normal v1\n"
        "dcl_texcoord v2\n"
        "def c8, 0, 0.5, 1, 0\n"
        "m4x4 oPos, v0, c0\n"
        "m3x3 r0.xyz, v1, c4\n"
        "dp3 r1.x, r0, c7      // light\n"
        "max r1.x, r1.x, c8.x\n"
        "mul oD0, r1.x, c9\n"
        "mov oD1, c8.z\n"
        "mov oT0.xy, v2\n"
        "mov oT1.xyz, r0\n",
        "vs_1_1", "vertex program");
    // Two textures, a normal map unpacked from [0, 1], lighting, a blend and a select.
    ExpectSameProgram(
        "ps_2_0\n"
        "def c0, 0.5, 2, -1, 1\n"
        "dcl t0.xy\n"
        "dcl t1.xyz\n"
        "dcl v0\n"
        "dcl_2d s0\n"
        "dcl_2d s1\n"
        "texld r0, t0, s0\n"
        "texld r1, t0, s1\n"
        "mad r1.xyz, r1, c0.y, c0.z\n"
        "dp3 r2.x, r1, t1\n"
        "rsq r2.w, r2.x\n"
        "mul r3, r0, r2.w\n"
        "lrp r4, c1.x, r3, r0\n"
        "cmp r5, -r2.x, c0.x, r4\n"
        "mul_sat r5, r5, v0\n"
        "mov oC0, r5\n",
        "ps_2_0", "pixel program");
}

// A section of a program text file: its name, profile and lines.
struct Section {
    std::string name, profile, text;
};

std::vector<Section> Sections(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string slashes, entry, name, profile, extra;
        words >> slashes >> entry >> name >> profile;
        if (slashes == "//" && entry == "entry" && !profile.empty() && !(words >> extra)) {
            sections.push_back({name, profile, ""});
        } else if (!sections.empty()) {
            sections.back().text += line + "\n";
        }
    }
    return sections;
}

// True when the text names its shader model on its first instruction line.
bool HasVersionLine(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word.compare(0, 2, "//") == 0 || word[0] == ';') {
            std::getline(in, word);
            continue;
        }
        return word.compare(0, 3, "vs_") == 0 || word.compare(0, 3, "ps_") == 0 ||
               word.compare(0, 3, "vs.") == 0 || word.compare(0, 3, "ps.") == 0;
    }
    return false;
}

TEST_F(ShaderPeer, ShippedProgramTexts) {
    std::vector<std::string> paths;
    std::istringstream list(QUORVANE_SHADER_TEXTS);
    for (std::string path; std::getline(list, path, '|');) {
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    if (paths.empty()) {
        std::printf("no shipped program texts to check\n");
    }
    for (const std::string& path : paths) {
        // The build names files by their host paths; Wine maps the host root as drive Z.
        const std::string local = path[0] == '/' ? "Z:" + path : path;
        std::ifstream file(local, std::ios::binary);
        ASSERT_TRUE(file) << path;
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        const std::vector<Section> sections = Sections(text);
        EXPECT_FALSE(sections.empty()) << path << " has no '// entry NAME PROFILE' sections";
        for (const Section& s : sections) {
            const ShaderAssembly ours =
                AssembleShaderSection(text.data(), text.size(), s.name.c_str(), s.profile.c_str());
            // D3DX reads the version from the text, so a section without one gets its profile.
            std::string version = s.profile;
            for (char& c : version) {
                c = c == '.' ? '_' : c;
            }
            const std::string wineText = HasVersionLine(s.text) ? s.text : version + "\n" + s.text;
            ExpectSame(wineText, ours, path + ": " + s.name);
        }
    }
}

}  // namespace
