// Shader programs from the program's own resources: the shader text resource (RCDATA) holds
// several programs as sections "// entry NAME PROFILE" (see gfx/shader_assembler.h); one is
// assembled into the token stream CreateVertexShader / CreatePixelShader take.
//
// The text is read in place from the module; nothing is kept. A missing resource gives a failed
// assembly whose message says so, so the caller reports it the way it reports assembler messages.
#pragma once

#include <windows.h>

#include "gfx/shader_assembler.h"

ShaderAssembly AssembleShaderFromResource(HMODULE module, int id, const char* entry,
                                          const char* profile);
