/*
 * Finds RCDATA in a loaded module and hands back a pointer into it with its size. Both public
 * functions screen their key, then share Load; every failure leaves a non-null `out` empty.
 */
#include "gfx/resource.h"

namespace {

bool Load(HMODULE module, const wchar_t* name, ResourceData* out) {
    if (out == nullptr) {
        return false;
    }
    *out = ResourceData{};
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) {
        return false;
    }
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (size == 0 || bytes == nullptr) {
        return false;
    }
    out->bytes = static_cast<const uint8_t*>(bytes);
    out->size = size;
    return true;
}

}  // namespace

bool FindResourceData(HMODULE module, int id, ResourceData* out) {
    // MAKEINTRESOURCEW keeps only 16 bits, so without this check 70000 would look up resource
    // 4464.
    if (id <= 0 || id > 0xFFFF) {
        if (out != nullptr) {
            *out = ResourceData{};
        }
        return false;
    }
    return Load(module, MAKEINTRESOURCEW(id), out);
}

bool FindNamedResourceData(HMODULE module, const wchar_t* name, ResourceData* out) {
    if (name == nullptr) {
        if (out != nullptr) {
            *out = ResourceData{};
        }
        return false;
    }
    return Load(module, name, out);
}
