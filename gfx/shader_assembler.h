// Direct3D 9 shader assembler for the two shader models the planet uses: vs_1_1 and ps_2_0.
//
// Turns shader assembly text into the token stream that IDirect3DDevice9::CreateVertexShader and
// CreatePixelShader take: the version token, one instruction token per instruction followed by its
// destination and source parameter tokens, `def` constants as raw IEEE floats, `dcl` declarations,
// and the end token 0x0000FFFF. Bit layouts follow the documented Direct3D 9 shader code format;
// the numeric values are written out here because this code must not depend on d3d9.h.
//
// Text: one instruction per line; mnemonics and register names are case-insensitive; `//` and `;`
// start a comment; blank lines are ignored. A version line (`vs_1_1`, `vs.1.1`, `ps_2_0`,
// `ps.2.0`) may open the program; the version always comes from the requested profile, and a
// version line that disagrees with it is an error. Profiles are named "vs.1.1" / "vs_1_1" and
// "ps.2.0" / "ps_2_0".
//
// What each profile accepts (registers, instructions, swizzles, modifiers, register ranges) is
// checked here, so a program that assembles is one the Direct3D runtime accepts, and a faulty one
// is reported with its line instead of a bare failure at device-object creation.
//
// A shader text resource holds several programs, each a section opened by a header line
//     // entry NAME PROFILE
// and running to the next header line or the end of the text. AssembleShaderSection picks one.
//
// Input is untrusted: text is taken as (pointer, size) and never read past its end, text larger
// than 4 MiB is refused, register numbers of any length are read without overflow, and at most 50
// messages are produced. Messages are lines of the form "line N: ...", N 1-based in the text
// passed in. Stateless and thread-safe; every call returns a fresh result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShaderAssembly {
    std::vector<uint32_t> tokens;  // version .. end token; empty when ok is false
    std::string messages;          // one message per line, '\n'-terminated; empty when ok
    bool ok = false;
};

// Assembles one program text for `profile`.
ShaderAssembly AssembleShader(const char* text, size_t size, const char* profile);

// Assembles the section of a multi-program text whose header names `entry` (exact, case-sensitive)
// and `profile`. Messages give line numbers of the whole text.
ShaderAssembly AssembleShaderSection(const char* text, size_t size, const char* entry,
                                     const char* profile);
