// libFuzzer entry for the shader assembler: arbitrary bytes as program text, assembled for both
// profiles, plainly and as a multi-program text whose sections are looked up as "VS" and "PS"
// (so a section is found for its own profile and for the wrong one). Built by tools/fuzz.sh.
#include "gfx/shader_assembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (const char* profile : {"vs.1.1", "ps_2_0"}) {
        ShaderAssembly plain = AssembleShader(text, size, profile);
        // A result is either a token stream framed by version and end, or messages.
        if (plain.ok && (plain.tokens.size() < 2 || plain.tokens.back() != 0x0000FFFFu))
            abort();
        if (!plain.ok && (plain.messages.empty() || !plain.tokens.empty()))
            abort();
        for (const char* entry : {"VS", "PS"}) {
            ShaderAssembly section = AssembleShaderSection(text, size, entry, profile);
            if (section.ok ? section.tokens.size() < 2 || section.tokens.back() != 0x0000FFFFu
                           : section.messages.empty() || !section.tokens.empty())
                abort();
        }
    }
    return 0;
}
