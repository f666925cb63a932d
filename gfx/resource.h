// Raw-data (RCDATA, type 10) resources of a module: pictures, meshes, shader text and music
// travel inside the program and are read in place, without copying.
//
// The bytes belong to the module and stay valid while it is loaded (for the program's own
// module: for the life of the process). Nothing is released. One thread or many: read only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct ResourceData {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// The RCDATA resource with numeric id `id`; false when it is missing, empty or cannot be
// loaded.
bool FindResourceData(HMODULE module, int id, ResourceData* out);

// The RCDATA resource named `name` (for example "MUSIC_FILE"); false as above.
bool FindNamedResourceData(HMODULE module, const wchar_t* name, ResourceData* out);
