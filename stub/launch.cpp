#include "stub/launch.h"

#include <windows.h>

#include <string>

#include "stub/main_program.h"

void LaunchMainProgram() {
    wchar_t directory[kMaxSystemDirectory + 1] = {};
    const UINT length = GetSystemDirectoryW(directory, kMaxSystemDirectory + 1);
    if (length == 0 || length > kMaxSystemDirectory)
        return;
    const std::wstring program = MainProgramPath(directory);
    std::wstring commandLine = MainProgramCommandLine(directory);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}
