/*
 * Compares two paths by file name alone: FileStem cuts off folder and last extension without
 * copying, and IsSameProgram compares what remains, folding ASCII case.
 */
#include "app/program_name.h"

#include <cwchar>

namespace {

struct Stem {
    const wchar_t* begin;
    size_t length;
};

Stem FileStem(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L':')
            name = p + 1;
    }
    // Searched from name, so a folder's dot is not taken: "C:\a.b\Quorvane" keeps all 8
    // characters.
    const wchar_t* dot = std::wcsrchr(name, L'.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - name) : std::wcslen(name);
    return Stem{name, length};
}

wchar_t Lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
}

}  // namespace

bool IsSameProgram(const wchar_t* ownPath, const wchar_t* otherPath) {
    if (ownPath == nullptr || otherPath == nullptr)
        return false;
    const Stem own = FileStem(ownPath);
    const Stem other = FileStem(otherPath);
    // Equal lengths keep the loop below inside both stems.
    if (own.length == 0 || own.length != other.length)
        return false;
    for (size_t i = 0; i < own.length; ++i) {
        if (Lower(own.begin[i]) != Lower(other.begin[i]))
            return false;
    }
    return true;
}
