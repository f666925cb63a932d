/*
 * Builds the program path, and the command line by appending to that path, so the two can never
 * differ.
 */
#include "stub/main_program.h"

std::wstring MainProgramPath(const std::wstring& systemDirectory) {
    std::wstring path = systemDirectory.substr(0, kMaxSystemDirectory);
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    return path + L"Quorvane.exe";
}

std::wstring MainProgramCommandLine(const std::wstring& systemDirectory) {
    return MainProgramPath(systemDirectory) + L" /s";
}
