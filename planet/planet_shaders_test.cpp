// The planet's program text: every section assembles for its profile, fits the profile's
// instruction limits, and reads only constants that the renderer writes or the text defines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gfx/shader_assembler.h"

#ifndef QUORVANE_PLANET_SHADERS
#error "QUORVANE_PLANET_SHADERS must name planet_shaders.asm"
#endif

namespace {

std::string ReadText() {
    std::string path = QUORVANE_PLANET_SHADERS;
#ifdef _WIN32
    // Under Wine the host's root is drive Z.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
#endif
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

constexpr uint32_t kDcl = 31, kDef = 81, kTexld = 66, kEnd = 0xFFFF;
constexpr uint32_t kConstType = 2, kRastOutType = 4, kColorOutType = 8;

// Instruction slots per opcode where an instruction takes more than one, from the instruction
// tables of the two shader models (vs_1_1 counts exp and log as macros of 10 slots).
int Slots(uint32_t opcode, bool pixel) {
    switch (opcode) {
        case 14:
        case 15:
            return pixel ? 1 : 10;  // exp, log
        case 16:
        case 19:
            return 3;  // lit, frc
        case 18:
            return 2;  // lrp
        case 20:
        case 22:
            return 4;  // m4x4, m3x4
        case 21:
        case 23:
            return 3;  // m4x3, m3x3
        case 24:
            return 2;  // m3x2
        case 32:
            return 3;  // pow
        case 33:
            return 2;  // crs
        case 36:
            return 3;  // nrm
        case 37:
            return 8;  // sincos
        case 90:
            return 2;  // dp2add
        default:
            return 1;
    }
}

uint32_t RegisterType(uint32_t token) {
    return ((token >> 28) & 7u) | ((token >> 8) & 0x18u);
}

struct Program {
    int arithmeticSlots = 0;
    int textureInstructions = 0;
    std::set<uint32_t> constantsRead, constantsDefined;
    std::set<uint32_t> outputTypesWritten;
};

// Walks a token stream; every instruction's parameters carry the top bit, def's four floats are
// raw.
Program Examine(const std::vector<uint32_t>& tokens, bool pixel) {
    Program p;
    size_t i = 1;
    while (i < tokens.size() && tokens[i] != kEnd) {
        const uint32_t opcode = tokens[i] & 0xFFFF;
        size_t end = i + 1;
        if (opcode == kDef) {
            p.constantsDefined.insert(tokens[i + 1] & 0x7FF);
            i += 6;
            continue;
        }
        while (end < tokens.size() && (tokens[end] & 0x80000000u))
            ++end;
        if (opcode != kDcl) {
            if (opcode == kTexld)
                ++p.textureInstructions;
            else
                p.arithmeticSlots += Slots(opcode, pixel);
            p.outputTypesWritten.insert(RegisterType(tokens[i + 1]));
            for (size_t s = i + 2; s < end; ++s) {
                if (RegisterType(tokens[s]) == kConstType)
                    p.constantsRead.insert(tokens[s] & 0x7FF);
            }
        }
        i = end;
    }
    return p;
}

struct Case {
    const char* entry;
    const char* profile;
    bool pixel;
    std::set<uint32_t> fed;  // constants the renderer writes for this program
};

TEST(PlanetShaders, EverySectionAssemblesWithinItsProfile) {
    const std::string text = ReadText();
    ASSERT_FALSE(text.empty()) << QUORVANE_PLANET_SHADERS;
    const Case cases[] = {
        {"VS_Main_Ultra", "vs.1.1", false, {0, 1, 2, 4, 5, 6, 7}},
        {"PS2_Main_Ultra", "ps.2.0", true, {1}},
        {"PS2_Main_Flow", "ps.2.0", true, {1, 6}},
        {"PS2_Main_FlowDetail", "ps.2.0", true, {1, 6, 9}},
        {"VS_Atmosphere", "vs.1.1", false, {0, 1, 2, 4, 5, 6, 7}},
        {"PS2_Atmosphere", "ps.2.0", true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const ShaderAssembly a =
            AssembleShaderSection(text.data(), text.size(), c.entry, c.profile);
        ASSERT_TRUE(a.ok) << a.messages;
        EXPECT_EQ(a.tokens.front(), c.pixel ? 0xFFFF0200u : 0xFFFE0101u);

        const Program p = Examine(a.tokens, c.pixel);
        std::printf("%s: %d arithmetic slots, %d texture instructions\n", c.entry,
                    p.arithmeticSlots, p.textureInstructions);
        if (c.pixel) {
            EXPECT_LE(p.arithmeticSlots, 64);
            EXPECT_LE(p.textureInstructions, 32);
            EXPECT_TRUE(p.outputTypesWritten.count(kColorOutType)) << "no colour output";
        } else {
            EXPECT_LE(p.arithmeticSlots, 128);
            EXPECT_TRUE(p.outputTypesWritten.count(kRastOutType)) << "no position output";
        }
        EXPECT_GT(p.arithmeticSlots, 0);

        // Defined constants must not shadow what the renderer writes, and every constant read
        // must come from one or the other.
        for (uint32_t d : p.constantsDefined)
            EXPECT_EQ(c.fed.count(d), 0u) << "def c" << d << " hides a renderer constant";
        for (uint32_t r : p.constantsRead) {
            EXPECT_TRUE(c.fed.count(r) || p.constantsDefined.count(r))
                << "c" << r << " is read but neither written by the renderer nor defined";
        }
    }
    // The surface pixel program reads the cloud offset, the others their inputs from c0-c7.
    const ShaderAssembly surface =
        AssembleShaderSection(text.data(), text.size(), "PS2_Main_Ultra", "ps.2.0");
    ASSERT_TRUE(surface.ok);
    EXPECT_TRUE(Examine(surface.tokens, true).constantsRead.count(1));
}

}  // namespace
