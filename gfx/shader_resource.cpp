/*
 * Finds the shader text by resource id and passes its bytes and size to AssembleShaderSection,
 * returning that result unchanged.
 */
#include "gfx/shader_resource.h"

#include <string>

#include "gfx/resource.h"

ShaderAssembly AssembleShaderFromResource(HMODULE module, int id, const char* entry,
                                          const char* profile) {
    ResourceData resource;
    if (!FindResourceData(module, id, &resource)) {
        // The ok flag keeps its default of false, so this reads as a failed assembly.
        ShaderAssembly missing;
        missing.messages = "shader text resource " + std::to_string(id) + " is missing\n";
        return missing;
    }
    return AssembleShaderSection(reinterpret_cast<const char*>(resource.bytes), resource.size,
                                 entry, profile);
}
