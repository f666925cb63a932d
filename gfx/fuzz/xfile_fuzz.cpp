// libFuzzer entry for the .x reader, which also drives the MSZIP decoder for compressed input.
// Build: clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. gfx/fuzz/xfile_fuzz.cpp
//        gfx/xfile.cpp gfx/mszip.cpp gfx/tangents.cpp gfx/matrix.cpp gfx/math3d.cpp -lz
#include <cstddef>
#include <cstdint>

#include "gfx/tangents.h"
#include "gfx/xfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XMesh mesh;
    if (ReadXFile(data, size, mesh) == XFileStatus::Ok) {
        // Whatever the reader accepts must be safe to hand on.
        (void)ComputeTangents(mesh, true);
    }
    return 0;
}
