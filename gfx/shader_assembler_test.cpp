/*
 * Checks AssembleShader and AssembleShaderSection against hand-written tokens and pieces of
 * messages. Two tables carry the bulk of the cases: one pairs a single instruction with its exact
 * tokens, the other pairs a faulty text with part of the message it must give, and a loop runs
 * each row through the Assemble helper. The section tests share one constant text, kSections, and
 * their expected messages depend on its line positions. The last group feeds in long, oversized,
 * truncated and pseudo-random text and checks bounds on the result rather than exact tokens. No
 * test changes shared state, so they can run in any order.
 */
#include "gfx/shader_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The high word tells the shader kind, 0xFFFE for vertex and 0xFFFF for pixel; the low word is the
// major version byte followed by the minor one, so 0x0101 is 1.1 and 0x0200 is 2.0.
constexpr uint32_t kVs11 = 0xFFFE0101u;
constexpr uint32_t kPs20 = 0xFFFF0200u;
constexpr uint32_t kEnd = 0x0000FFFFu;

// Passes the string's own length, so a zero byte inside the text reaches the assembler instead of
// ending the text there.
ShaderAssembly Assemble(const std::string& text, const char* profile) {
    return AssembleShader(text.data(), text.size(), profile);
}

// One instruction and the tokens it must produce between the version and end tokens. The
// expected values are worked out by hand from the documented layout:
//   instruction: opcode 0-15, control 16-23, length 24-27 (ps_2_0 only)
//   parameter:   bit 31, type bits 0-2 at 28-30 and 3-4 at 11-12, number 0-10,
//                destination mask 16-19, _sat bit 20, _pp bit 21,
//                source swizzle 16-23 (2 bits per component), modifier 24-27, relative bit 13
struct InstructionCase {
    // Rows must use the dotted spelling: the loop compares this with "vs.1.1" to pick the version
    // token, so a row saying "vs_1_1" would be checked against the pixel shader token.
    const char* profile;
    const char* text;
    // Register types of 8 and up use both type fields. The sampler type 10 is binary 01010: its
    // low bits 010 at 28-30 together with bit 31 give 0xA0000000, and its high bits 01 at 11-12
    // give 0x0800, so s3 with the plain swizzle is 0xA0E40803.
    std::vector<uint32_t> tokens;
};

// Worked row: in "add r1.xz, -r2.wzyx, c3.x" the mask xz sets bits 16 and 18, giving 0x80050001.
// The swizzle wzyx stores 3, 2, 1, 0 from the low bits up, which is 3 + 8 + 16 = 0x1B, and the
// minus sign is modifier 1, giving 0x811B0002. A source without a swizzle reads .xyzw, which packs
// to 0xE4, while a single letter is repeated four times, so .x is 0x00 and .w is 0xFF.
const InstructionCase kInstructionCases[] = {
    // vs_1_1: instruction tokens carry no length.
    {"vs.1.1", "mov r0, v0", {0x00000001, 0x800F0000, 0x90E40000}},
    {"vs.1.1", "add r1.xz, -r2.wzyx, c3.x", {0x00000002, 0x80050001, 0x811B0002, 0xA0000003}},
    {"vs.1.1", "sub r11.w, r0, c255", {0x00000003, 0x8008000B, 0x80E40000, 0xA0E400FF}},
    {"vs.1.1",
     "MAD oD0.a, r0.g, c[a0.x + 5].b, v1",
     {0x00000004, 0xD0080000, 0x80550000, 0xA0AA2005, 0x90E40001}},
    {"vs.1.1", "mul oD1, c7[a0.x], r0", {0x00000005, 0xD00F0001, 0xA0E42007, 0x80E40000}},
    {"vs.1.1", "rcp r0.x, r1.w", {0x00000006, 0x80010000, 0x80FF0001}},
    {"vs.1.1", "rsq r0, r1.z", {0x00000007, 0x800F0000, 0x80AA0001}},
    {"vs.1.1", "dp3 oT2.x, v3, r4", {0x00000008, 0xE0010002, 0x90E40003, 0x80E40004}},
    {"vs.1.1", "dp4 oPos.y, v0, c5", {0x00000009, 0xC0020000, 0x90E40000, 0xA0E40005}},
    {"vs.1.1", "min r0, r1, c0.y", {0x0000000A, 0x800F0000, 0x80E40001, 0xA0550000}},
    {"vs.1.1", "max r0, r1, c0.w", {0x0000000B, 0x800F0000, 0x80E40001, 0xA0FF0000}},
    {"vs.1.1", "slt r0, r1, r2", {0x0000000C, 0x800F0000, 0x80E40001, 0x80E40002}},
    // .xy repeats its last letter: .xyyy
    {"vs.1.1", "sge r0, r1.xy, c0", {0x0000000D, 0x800F0000, 0x80540001, 0xA0E40000}},
    {"vs.1.1", "exp r0, r1.x", {0x0000000E, 0x800F0000, 0x80000001}},
    {"vs.1.1", "log r0.x, r1.y", {0x0000000F, 0x80010000, 0x80550001}},
    {"vs.1.1", "lit r0, r1", {0x00000010, 0x800F0000, 0x80E40001}},
    {"vs.1.1", "dst r0, r1, r2", {0x00000011, 0x800F0000, 0x80E40001, 0x80E40002}},
    {"vs.1.1", "frc r0.xy, r1", {0x00000013, 0x80030000, 0x80E40001}},
    {"vs.1.1", "m4x4 oPos, v0, c4", {0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40004}},
    {"vs.1.1", "m4x3 r0.xyz, v0, c252", {0x00000015, 0x80070000, 0x90E40000, 0xA0E400FC}},
    {"vs.1.1", "m3x4 r0, v0, c0", {0x00000016, 0x800F0000, 0x90E40000, 0xA0E40000}},
    {"vs.1.1", "m3x3 r0.xyz, v1, r4", {0x00000017, 0x80070000, 0x90E40001, 0x80E40004}},
    {"vs.1.1", "m3x2 r0.xy, v1, c8", {0x00000018, 0x80030000, 0x90E40001, 0xA0E40008}},
    {"vs.1.1", "expp r0, r1.w", {0x0000004E, 0x800F0000, 0x80FF0001}},
    {"vs.1.1", "logp r0, r1.w", {0x0000004F, 0x800F0000, 0x80FF0001}},
    {"vs.1.1", "mov oT7.xy, v15", {0x00000001, 0xE0030007, 0x90E4000F}},
    {"vs.1.1", "mov oFog, r0.x", {0x00000001, 0xC00F0001, 0x80000000}},
    {"vs.1.1", "mov oPts.x, c0.x", {0x00000001, 0xC0010002, 0xA0000000}},
    {"vs.1.1", "mov a0.x, r1.y", {0x00000001, 0xB0010000, 0x80550001}},
    {"vs.1.1", "nop", {0x00000000}},
    {"vs.1.1", "dcl_position v0", {0x0000001F, 0x80000000, 0x900F0000}},
    {"vs.1.1", "dcl_normal v1", {0x0000001F, 0x80000003, 0x900F0001}},
    {"vs.1.1", "dcl_texcoord3 v4.xy", {0x0000001F, 0x80030005, 0x90030004}},
    {"vs.1.1", "dcl_tangent v3", {0x0000001F, 0x80000006, 0x900F0003}},
    {"vs.1.1", "dcl_color1 v5", {0x0000001F, 0x8001000A, 0x900F0005}},
    {"vs.1.1",
     "def c10, 1.0, -0.5, 0, 2",
     {0x00000051, 0xA00F000A, 0x3F800000, 0xBF000000, 0x00000000, 0x40000000}},
    // ps_2_0: the length of the instruction sits in bits 24-27.
    {"ps.2.0", "texld r0, t0, s0", {0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800}},
    {"ps.2.0", "texldp r1, r2, s3", {0x03010042, 0x800F0001, 0x80E40002, 0xA0E40803}},
    {"ps.2.0", "texldb r1, t7, s15", {0x03020042, 0x800F0001, 0xB0E40007, 0xA0E4080F}},
    {"ps.2.0", "mov_sat oC0, r0", {0x02000001, 0x801F0800, 0x80E40000}},
    {"ps.2.0", "mov oC3, v1", {0x02000001, 0x800F0803, 0x90E40001}},
    {"ps.2.0", "mov oDepth, r0.z", {0x02000001, 0x900F0800, 0x80AA0000}},
    {"ps.2.0",
     "mul_pp r0.xyz, r1.yzxw, -c2.zxyw",
     {0x03000005, 0x80270000, 0x80C90001, 0xA1D20002}},
    {"ps.2.0", "add_sat_pp r0.rgb, r1.abgr, c31", {0x03000002, 0x80370000, 0x801B0001, 0xA0E4001F}},
    {"ps.2.0", "sub r0, r1, r2", {0x03000003, 0x800F0000, 0x80E40001, 0x80E40002}},
    {"ps.2.0",
     "mad r0.x, -c1.z, c2.x, t0.x",
     {0x04000004, 0x80010000, 0xA1AA0001, 0xA0000002, 0xB0000000}},
    {"ps.2.0", "rcp r0.x, r1.w", {0x02000006, 0x80010000, 0x80FF0001}},
    {"ps.2.0", "rsq r0.w, r1.x", {0x02000007, 0x80080000, 0x80000001}},
    {"ps.2.0", "dp3 r0, r1, r2", {0x03000008, 0x800F0000, 0x80E40001, 0x80E40002}},
    {"ps.2.0", "dp4 r0.x, r1, r2", {0x03000009, 0x80010000, 0x80E40001, 0x80E40002}},
    {"ps.2.0", "min r0, r1, c0", {0x0300000A, 0x800F0000, 0x80E40001, 0xA0E40000}},
    {"ps.2.0", "max r0, r1, c0.x", {0x0300000B, 0x800F0000, 0x80E40001, 0xA0000000}},
    {"ps.2.0", "exp r0, r1.x", {0x0200000E, 0x800F0000, 0x80000001}},
    {"ps.2.0", "log r0, r1.y", {0x0200000F, 0x800F0000, 0x80550001}},
    {"ps.2.0",
     "lrp r0, r1.x, r2, r3",
     {0x04000012, 0x800F0000, 0x80000001, 0x80E40002, 0x80E40003}},
    {"ps.2.0", "frc r0, r1", {0x02000013, 0x800F0000, 0x80E40001}},
    {"ps.2.0", "m4x4 r0, t0, c28", {0x03000014, 0x800F0000, 0xB0E40000, 0xA0E4001C}},
    {"ps.2.0", "m3x3 r0.xyz, t0, c29", {0x03000017, 0x80070000, 0xB0E40000, 0xA0E4001D}},
    {"ps.2.0", "pow r0, r1.x, c0.y", {0x03000020, 0x800F0000, 0x80000001, 0xA0550000}},
    {"ps.2.0", "crs r0.xyz, r1, r2", {0x03000021, 0x80070000, 0x80E40001, 0x80E40002}},
    {"ps.2.0", "abs r0, -r1", {0x02000023, 0x800F0000, 0x81E40001}},
    {"ps.2.0", "nrm r0.xyz, r1", {0x02000024, 0x80070000, 0x80E40001}},
    {"ps.2.0",
     "sincos r0.xy, r1.x, c0, c1",
     {0x04000025, 0x80030000, 0x80000001, 0xA0E40000, 0xA0E40001}},
    {"ps.2.0", "texkill t1", {0x01000041, 0xB00F0001}},
    {"ps.2.0", "texkill r2.xyz", {0x01000041, 0x80070002}},
    {"ps.2.0", "cmp r0, -r1, c0, v0", {0x04000058, 0x800F0000, 0x81E40001, 0xA0E40000, 0x90E40000}},
    {"ps.2.0",
     "dp2add r0.x, r1, r2, c0.w",
     {0x0400005A, 0x80010000, 0x80E40001, 0x80E40002, 0xA0FF0000}},
    {"ps.2.0", "nop", {0x00000000}},
    {"ps.2.0", "dcl t0.xy", {0x0200001F, 0x80000000, 0xB0030000}},
    {"ps.2.0", "dcl v1", {0x0200001F, 0x80000000, 0x900F0001}},
    {"ps.2.0", "dcl_2d s1", {0x0200001F, 0x90000000, 0xA00F0801}},
    {"ps.2.0", "dcl_cube s0", {0x0200001F, 0x98000000, 0xA00F0800}},
    {"ps.2.0", "dcl_volume s2", {0x0200001F, 0xA0000000, 0xA00F0802}},
    {"ps.2.0",
     "def c31, 0.25, 1, .5, 4.0f",
     {0x05000051, 0xA00F001F, 0x3E800000, 0x3F800000, 0x3F000000, 0x40800000}},
};

// In the ps_2_0 rows the length counts the parameter tokens after the instruction token: mad has
// one destination and three sources, hence 0x04000004, and def has a register and four floats,
// hence 5. texldp and texldb share opcode 0x42 with texld and differ only in the control bits, 1
// and 2 at bit 16.
TEST(ShaderAssembler, SingleInstructionsGiveTheDocumentedTokens) {
    for (const InstructionCase& c : kInstructionCases) {
        ShaderAssembly out = Assemble(c.text, c.profile);
        // ASSERT ends the whole test at the first row that fails to assemble, since its tokens
        // would be empty; the EXPECT checks below let the remaining rows run.
        ASSERT_TRUE(out.ok) << c.text << "\n" << out.messages;
        std::vector<uint32_t> expected = {std::strcmp(c.profile, "vs.1.1") == 0 ? kVs11 : kPs20};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        expected.push_back(kEnd);
        EXPECT_EQ(out.tokens, expected) << c.text;
        // Success must also leave the messages empty, so a warning on a valid row would fail here.
        EXPECT_TRUE(out.messages.empty()) << c.text;
    }
}

// Covers what the one-line rows cannot: a carriage return before the newline, leading spaces and
// tabs, an upper-case version line and mnemonic, and both comment styles after an instruction.
TEST(ShaderAssembler, WholeProgramWithVersionCommentsAndBlankLines) {
    const std::string text =
        "  VS_1_1   // version line in upper case\r\n"
        "\n"
        "; a semicolon comment\n"
        "dcl_position v0\n"
        "\tM4X4 oPos, v0, c4 ; trailing comment\n"
        "mov oT0.xy, v0   // done\n";
    // The underscore spelling of the profile is used here, where the instruction table uses the
    // dotted one.
    ShaderAssembly out = Assemble(text, "vs_1_1");
    ASSERT_TRUE(out.ok) << out.messages;
    // The version line adds no token of its own: kVs11 appears once, from the profile. Comments
    // and the blank line add nothing either, so three instructions make 3 + 4 + 3 tokens between
    // the version and end tokens.
    const std::vector<uint32_t> expected = {kVs11,      0x0000001F, 0x80000000, 0x900F0000,
                                            0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40004,
                                            0x00000001, 0xE0030000, 0x90E40000, kEnd};
    EXPECT_EQ(out.tokens, expected);
}

TEST(ShaderAssembler, EmptyTextIsAnEmptyProgram) {
    // A null pointer is accepted when the size is 0; BadArgumentsAreRefused covers null with a
    // size of 10, which must fail.
    ShaderAssembly out = AssembleShader(nullptr, 0, "ps.2.0");
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.tokens, (std::vector<uint32_t>{kPs20, kEnd}));
}

// A text that must fail, and a piece of the message it must give (line numbers included).
struct ErrorCase {
    const char* profile;
    // A std::string rather than a plain pointer because the last row holds a zero byte; it is
    // built with an explicit length of 11, as the literal would otherwise be cut at that byte.
    std::string text;
    // Matched as a substring, so a row may leave out the line number or the end of the message
    // when that is not its point.
    const char* message;
};

// Many range rows sit one past a register that kInstructionCases accepts: r12 after r11, c256
// after c255, oT8 after oT7, and for ps_2_0 c32 after c31, t8 after t7 and oC4 after oC3. Matrix
// instructions count the rows they read: m4x4 from c29 would need c29 to c32 and fails, while m4x4
// from c28 and m3x3 from c29 both end at c31 and pass. Keep the pairs in step when a limit
// changes.
const ErrorCase kErrorCases[] = {
    {"vs.1.1", "mov r0, v0\nfoo r0, r1\n", "line 2: unknown instruction 'foo'"},
    {"vs.1.1", "\n\nadd r0, r1", "line 3: 'add' takes 3 operands, got 2"},
    {"ps.2.0", "mad r0, r1, r2, r3, r4", "line 1: 'mad' takes 4 operands, got 5"},
    {"vs.1.1", "mov r0, r1,", "line 1: empty operand"},
    {"vs.1.1", "mov r0, q1", "line 1: bad register 'q1'"},
    {"vs.1.1", "mov r0, t0", "line 1: register 't0' is not available in vs_1_1"},
    {"ps.2.0", "mov oPos, r0", "line 1: register 'oPos' is not available in ps_2_0"},
    {"vs.1.1", "mov r, v0", "needs a number"},
    {"vs.1.1", "mov r12, v0", "line 1: register index out of range in 'r12'"},
    {"vs.1.1", "mov r0, c256", "register index out of range in 'c256'"},
    {"vs.1.1", "mov r0, c[a0.x + 256]", "register index out of range"},
    {"vs.1.1", "mov oT8, v0", "register index out of range"},
    {"vs.1.1", "mov r0, v16", "register index out of range"},
    {"ps.2.0", "mov r0, c32", "register index out of range in 'c32' (ps_2_0 has c0 to c31)"},
    {"ps.2.0", "mov r0, v2", "register index out of range"},
    {"ps.2.0", "texld r0, t8, s0", "register index out of range"},
    {"ps.2.0", "mov oC4, r0", "register index out of range"},
    {"ps.2.0", "m4x4 r0, t0, c29", "'m4x4' reads 4 registers from 'c29'"},
    {"vs.1.1", "mov r0, r1.xq", "line 1: bad swizzle in 'r1.xq'"},
    {"vs.1.1", "mov r0, r1.xyzwx", "bad swizzle"},
    {"vs.1.1", "mov r0, r1.", "missing components"},
    {"vs.1.1", "mov r0.yx, r1", "line 1: bad write mask in 'r0.yx'"},
    {"vs.1.1", "mov r0.xx, r1", "bad write mask"},
    {"vs.1.1", "mov r0.xg, r1", "bad write mask"},
    {"ps.2.0", "mov r0, r1.xzyw", "swizzle in 'r1.xzyw' is not available in ps_2_0"},
    {"ps.2.0", "mov r0, r1_abs", "source modifier '_abs' is not available in ps_2_0"},
    {"vs.1.1", "mov r0, -r1_bx2.x", "source modifier '_bx2'"},
    {"ps.2.0", "mov r0, c[a0.x]", "relative addressing is only available for vs_1_1 constants"},
    {"vs.1.1", "mov r0, r[a0.x]", "relative addressing is only available"},
    {"vs.1.1", "mov r0, c[a1.x]", "bad register index"},
    {"vs.1.1", "mov r0, c[a0.x + ]", "bad register index"},
    {"vs.1.1", "mov r0, c[a0.x + 2", "missing ']'"},
    {"vs.1.1", "mov r0, a0.x", "a0 is read only through relative addressing"},
    {"vs.1.1", "mov oPos, v0\nmov r0, oPos", "line 2: register 'oPos' cannot be read"},
    {"vs.1.1", "mov v0, r0", "register 'v0' cannot be written"},
    {"vs.1.1", "mov -r0, r1", "bad destination"},
    {"vs.1.1", "add r0, c0, c1", "reads two different constant registers"},
    {"vs.1.1", "mad r0, v0, r1, v1", "reads two different input registers"},
    {"ps.2.0", "mov r0, v0\nslt r0, r1, r2",
     "line 2: instruction 'slt' is not available in ps_2_0"},
    {"vs.1.1", "mova a0.x, r0.x", "instruction 'mova' is not available in vs_1_1"},
    {"vs.1.1", "texld r0, t0, s0", "instruction 'texld' is not available in vs_1_1"},
    {"vs.1.1", "mov_sat r0, r1", "modifier '_sat' is not available in vs_1_1"},
    {"ps.2.0", "mov_x2 r0, r1", "unknown modifier '_x2'"},
    {"ps.2.0", "texld r0, t0, t1", "'texld' samples through an s# register"},
    {"ps.2.0", "texld r0, t0, s0.x", "takes no swizzle"},
    {"ps.2.0", "texld oC0, t0, s0", "'texld' writes an r# register"},
    {"ps.2.0", "add r0, s0, r1", "sampler 's0' is read only by texld"},
    {"ps.2.0", "texkill c0", "'texkill' takes a t# or r# register"},
    {"ps.2.0", "sincos r0.xyz, r1.x, c0, c1", "'sincos' writes .x, .y or .xy"},
    {"ps.2.0", "sincos r0.xy, r1, c0, c1", "'sincos' reads one component"},
    {"ps.2.0", "sincos r0.xy, r1.x, r2, c1", "c# registers"},
    {"vs.1.1", "m4x4 oPos, v0, c4.x", "takes no swizzle or modifier"},
    {"vs.1.1", "ps_2_0\nmov r0, v0", "line 1: version 'ps_2_0' does not match profile vs_1_1"},
    {"vs.1.1", "vs_3_0", "unsupported shader version 'vs_3_0'"},
    {"vs.1.1", "mov r0, v0\nvs_1_1", "line 2: the version line must come before"},
    {"ps.2.0", "def c0, 1, 2, x, 4", "line 1: bad number 'x' in 'def'"},
    {"ps.2.0", "def c0, 1, 2, inf, 4", "bad number"},
    {"ps.2.0", "def c0, 1, 2, 3", "'def' takes 5 operands, got 4"},
    {"ps.2.0", "def r0, 1, 2, 3, 4", "defines a whole c# register"},
    {"ps.2.0", "def c0.x, 1, 2, 3, 4", "defines a whole c# register"},
    {"vs.1.1", "dcl v0", "vs_1_1 declarations name a usage"},
    {"vs.1.1", "dcl_texcoord16 v0", "unknown usage 'dcl_texcoord16'"},
    {"vs.1.1", "dcl_banana v0", "unknown usage"},
    {"vs.1.1", "dcl_position r0", "register 'r0' cannot be declared"},
    {"ps.2.0", "dcl_2d t0", "'dcl_2d' is not available for 't0'"},
    {"ps.2.0", "dcl s0", "samplers are declared with dcl_2d"},
    {"ps.2.0", "dcl_2d s0.x", "takes no write mask"},
    {"vs.1.1", "mov r0, v0\xC3\xA9", "line 1: unexpected byte 0xC3 outside a comment"},
    {"vs.1.1", std::string("mov r0,\0 v0", 11), "unexpected byte 0x00"},
};

TEST(ShaderAssembler, FaultsAreReportedWithTheirLine) {
    for (const ErrorCase& c : kErrorCases) {
        ShaderAssembly out = Assemble(c.text, c.profile);
        EXPECT_FALSE(out.ok) << c.text;
        // A failed assembly must not hand back the tokens of the lines that did assemble; rows
        // such as "mov r0, v0\nfoo r0, r1" would otherwise leave a partial program.
        EXPECT_TRUE(out.tokens.empty()) << c.text;
        EXPECT_NE(out.messages.find(c.message), std::string::npos)
            << "text: " << c.text << "\nexpected: " << c.message << "\ngot: " << out.messages;
    }
}

TEST(ShaderAssembler, EveryFaultyLineIsReported) {
    ShaderAssembly out = Assemble("mov r0, v0\nbad1\nmov r0, v0\nmov r99, v0\n", "vs.1.1");
    EXPECT_FALSE(out.ok);
    // The trailing newline in the expected text pins the end of the message as well as its start.
    EXPECT_NE(out.messages.find("line 2: unknown instruction 'bad1'\n"), std::string::npos);
    EXPECT_NE(out.messages.find("line 4: register index out of range"), std::string::npos);
    EXPECT_EQ(out.messages.find("line 3"), std::string::npos);
}

TEST(ShaderAssembler, BadArgumentsAreRefused) {
    const char text[] = "mov r0, v0";
    // The size leaves out the terminating zero of the array, because a zero byte outside a comment
    // is itself an error.
    EXPECT_NE(AssembleShader(text, sizeof text - 1, "vs_3_0").messages.find("unsupported profile"),
              std::string::npos);
    EXPECT_FALSE(AssembleShader(text, sizeof text - 1, nullptr).ok);
    // Null with a nonzero size has to be refused before any byte is read.
    EXPECT_FALSE(AssembleShader(nullptr, 10, "vs.1.1").ok);
    // Non-ASCII bytes are fine inside comments.
    EXPECT_TRUE(Assemble("mov r0, v0 // caf\xC3\xA9 \xFF", "vs.1.1").ok);
}

const char kSections[] =
    "// Programs of the test, one section each\n"  // line 1
    "// entry VS_Small vs.1.1\n"                   // line 2
    "vs_1_1\n"                                     // line 3
    "mov oPos, v0\n"                               // line 4
    "   //   entry   PS_Small   ps.2.0  \n"        // line 5
    "ps_2_0\n"                                     // line 6
    "mov oC0, t0\n"                                // line 7
    "// entry VS_Broken vs.1.1\n"                  // line 8
    "mov oPos, v0\n"                               // line 9
    "bogus r0\n";                                  // line 10

// Drops the terminating zero and passes the whole text, so the choice of section is left entirely
// to the code under test.
ShaderAssembly Section(const char* entry, const char* profile) {
    return AssembleShaderSection(kSections, sizeof kSections - 1, entry, profile);
}

TEST(ShaderAssemblerSection, PicksTheNamedSectionOnly) {
    ShaderAssembly vs = Section("VS_Small", "vs.1.1");
    ASSERT_TRUE(vs.ok) << vs.messages;
    EXPECT_EQ(vs.tokens, (std::vector<uint32_t>{kVs11, 0x00000001, 0xC00F0000, 0x90E40000, kEnd}));

    // The header says ps.2.0 and the request says ps_2_0, so both spellings must select the same
    // section.
    ShaderAssembly ps = Section("PS_Small", "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.messages;
    EXPECT_EQ(ps.tokens, (std::vector<uint32_t>{kPs20, 0x02000001, 0x800F0800, 0xB0E40000, kEnd}));
}

TEST(ShaderAssemblerSection, MessagesCountLinesOfTheWholeText) {
    ShaderAssembly out = Section("VS_Broken", "vs.1.1");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.messages, "line 10: unknown instruction 'bogus'\n");
}

TEST(ShaderAssemblerSection, WrongEntryOrProfileIsReported) {
    EXPECT_NE(
        Section("PS_Small", "vs.1.1").messages.find("line 5: entry 'PS_Small' is written for"),
        std::string::npos);
    // Differs from PS_Small only in case, which is enough to miss.
    EXPECT_NE(Section("ps_small", "ps.2.0").messages.find("entry 'ps_small' not found"),
              std::string::npos);
    EXPECT_FALSE(Section(nullptr, "ps.2.0").ok);

    // The first section would assemble by itself, but a repeated name and profile must fail rather
    // than silently pick one of the two.
    const char twice[] = "// entry A vs.1.1\nmov oPos, v0\n// entry A vs.1.1\nnop\n";
    ShaderAssembly out = AssembleShaderSection(twice, sizeof twice - 1, "A", "vs.1.1");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.messages.find("line 3: entry 'A' appears again (first at line 1)"),
              std::string::npos);
}

// ---- Hostile text: each case must come back with a result, never crash or hang ---------------

TEST(ShaderAssemblerHostile, LongLinesAndHugeNumbers) {
    // About one million characters, still under the 4 MiB limit, so the line reaches operand
    // parsing instead of being turned away for its size.
    std::string long_line = "mov r0, " + std::string(1 << 20, 'v') + "\n";
    ShaderAssembly out = Assemble(long_line, "vs.1.1");
    EXPECT_FALSE(out.ok);
    EXPECT_LT(out.messages.size(), 200u);  // the operand is quoted shortened

    // Both numbers are far beyond 64 bits. If the value wrapped while its digits were read, it
    // could land on a valid index and assemble without complaint. The second line adds two
    // offsets, so their sum must be guarded as well as each number.
    std::string huge = "mov r0, c" + std::string(5000, '9') + "\nmov r0, c[a0.x + " +
                       std::string(40, '9') + " + 99999999999]\n";
    out = Assemble(huge, "vs.1.1");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.messages.find("line 1: register index out of range"), std::string::npos);
    EXPECT_NE(out.messages.find("line 2: register index out of range"), std::string::npos);
}

TEST(ShaderAssemblerHostile, MessagesAreCapped) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "junk\n";
    ShaderAssembly out = Assemble(text, "ps.2.0");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.messages.find("too many errors"), std::string::npos);
    // Each message is longer than one byte, so one per junk line would pass 5000 bytes; staying
    // below shows that output stops growing with the input.
    EXPECT_LT(out.messages.size(), 5000u);
}

TEST(ShaderAssemblerHostile, OversizedTextIsRefused) {
    // One byte over 4 MiB, 4194305 in all. The text is only spaces, which would otherwise be a
    // valid empty program, so size alone can cause the failure.
    std::string text((size_t{4} << 20) + 1, ' ');
    ShaderAssembly out = Assemble(text, "vs.1.1");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.messages.find("too large"), std::string::npos);
}

// Every prefix of a valid program is a truncated text; each is assembled from a buffer of exactly
// its size so that a read past the end shows under AddressSanitizer.
TEST(ShaderAssemblerHostile, TruncatedTextStaysInBounds) {
    const std::string programs[] = {
        "vs_1_1\ndcl_position v0\nmad oD0.a, r0.g, c[a0.x + 5].b, v1\n"
        "def c10, 1.0, -0.5, 0, 2\nm4x4 oPos, v0, c4\n",
        "ps_2_0\ndcl_2d s0\ndcl t0.xy\ntexld r0, t0, s0\nsincos r1.xy, r0.x, c0, c1\n"
        "mul_sat_pp r0.xyz, r1.yzxw, -c2.zxyw\nmov oC0, r0\n",
    };
    const char* profiles[] = {"vs.1.1", "ps.2.0"};
    for (int p = 0; p < 2; ++p) {
        // The complete program must assemble first; otherwise the prefixes below would not be cuts
        // of a valid text.
        ASSERT_TRUE(Assemble(programs[p], profiles[p]).ok);
        // Starts at 0 and includes the full length, so both the empty text and the uncut program
        // pass through the loop.
        for (size_t n = 0; n <= programs[p].size(); ++n) {
            std::vector<char> exact(programs[p].begin(), programs[p].begin() + n);
            ShaderAssembly out = AssembleShader(exact.data(), exact.size(), profiles[p]);
            // A prefix that ends at a line break is a valid shorter program, so success is
            // allowed; what is not allowed is a failure without a message.
            EXPECT_TRUE(out.ok || !out.messages.empty()) << n;
            // Neither program contains an entry header, so looking for "X" must fail at every
            // length.
            out = AssembleShaderSection(exact.data(), exact.size(), "X", profiles[p]);
            EXPECT_FALSE(out.ok);
        }
    }
}

TEST(ShaderAssemblerHostile, RandomBytesNeverCrash) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t state = 12345;
    // Made of pieces of real syntax so that some text gets past the first check of a line; the
    // last two bytes lie outside ASCII.
    const char alphabet[] = "mov add texld dcl_2d def c[a0.x+-]r0123456789.xyzw,;/\n\t\x80\xFF";
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 199; the first round has 12345 % 200 = 145 characters.
        std::vector<char> text(state % 200);
        for (char& c : text) {
            state = state * 1664525u + 1013904223u;
            // Takes the upper 16 bits because the low bits of such a generator repeat after short
            // cycles. Leaving out the terminator means that no zero byte is produced here.
            c = alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        ShaderAssembly out =
            AssembleShader(text.data(), text.size(), round % 2 ? "vs.1.1" : "ps.2.0");
        EXPECT_TRUE(out.ok || !out.messages.empty());
        // Moves the state on even after an empty text. Without this, a state divisible by 200
        // would skip the inner loop, stay unchanged and make all later rounds empty.
        state = state * 1664525u + 1013904223u;
    }
}

}  // namespace
