#include "app/direct3d_runtime.h"

HMODULE direct3DLibrary = nullptr;
Direct3DCreate9Function direct3DCreate9 = nullptr;

bool LoadDirect3D() {
    // From the system directory only: a "d3d9.dll" planted beside a copy of the program (say in
    // Downloads) must never be the one that runs.
    direct3DLibrary = LoadLibraryExW(L"d3d9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (direct3DLibrary == nullptr) {
        return false;
    }
    direct3DCreate9 = reinterpret_cast<Direct3DCreate9Function>(
        reinterpret_cast<void*>(GetProcAddress(direct3DLibrary, "Direct3DCreate9")));
    if (direct3DCreate9 == nullptr) {
        UnloadDirect3D();
        return false;
    }
    return true;
}

void UnloadDirect3D() {
    if (direct3DLibrary != nullptr) {
        FreeLibrary(direct3DLibrary);
    }
    direct3DLibrary = nullptr;
    direct3DCreate9 = nullptr;
}
