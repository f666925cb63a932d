// Prints the memory and handle counts of the running show: finds the full-screen window of a
// saver run, opens its process and reads what the system keeps on it. Used by tools/soak.sh.
// With --startup PATH it starts PATH /s itself and times the start instead: until the
// full-screen window exists, and until the window's thread answers messages, which it does
// from its frame loop on, right after the scene is loaded and the first frame drawn.
//
//   process_probe.exe                 ->  "private=N working=N handles=N gdi=N user=N"
//   process_probe.exe --startup PATH  ->  "window=N ms frames=N ms"
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace {

double Milliseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int TimeStartup(const wchar_t* program) {
    wchar_t commandLine[1024];
    swprintf(commandLine, 1024, L"\"%ls\" /s", program);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    const double start = Milliseconds();
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::printf("cannot start the program\n");
        return 1;
    }
    HWND window = nullptr;
    while (window == nullptr && Milliseconds() - start < 300000) {
        window = FindWindowW(L"OrbSaverClass", L"Quorvane Screensaver");
        Sleep(5);
    }
    const double windowAt = Milliseconds() - start;
    DWORD_PTR result = 0;
    while (window != nullptr && Milliseconds() - start < 300000 &&
           SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20, &result) == 0)
        Sleep(5);
    const double framesAt = Milliseconds() - start;
    std::printf("window=%.0f ms frames=%.0f ms\n", windowAt, framesAt);
    if (window != nullptr)
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    WaitForSingleObject(info.hProcess, 60000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"--startup") == 0)
        return TimeStartup(argv[2]);
    HWND window = FindWindowW(L"OrbSaverClass", L"Quorvane Screensaver");
    if (window == nullptr) {
        std::printf("no show running\n");
        return 1;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process == nullptr) {
        std::printf("cannot open process %lu\n", processId);
        return 1;
    }
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    std::printf("private=%zu working=%zu handles=%lu gdi=%lu user=%lu\n",
                static_cast<size_t>(memory.PrivateUsage),
                static_cast<size_t>(memory.WorkingSetSize), handles, gdi, user);
    CloseHandle(process);
    return 0;
}
