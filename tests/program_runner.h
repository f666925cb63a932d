// Test support: starts a program built into the same folder as the tests (Quorvane.exe unless
// told otherwise) as a child process, waits for it while keeping this thread's windows answering,
// finds its windows, and kills it if a test leaves it running.
#pragma once

#include <windows.h>

#include <string>

namespace quorvane_test {

constexpr DWORD kQuickMs = 20000;

inline std::wstring ProgramPath(const wchar_t* program = L"Quorvane.exe") {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/") + 1) + program;
}

// Keeps this thread's windows answering while waiting, since the program under test sends
// messages to them (bringing a window to the front is a cross-process call).
inline bool WaitPumping(HANDLE process, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        const DWORD r =
            MsgWaitForMultipleObjects(1, &process, FALSE, timeoutMs - spent, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
}

// Lets this thread's windows answer for a while.
inline void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        Sleep(10);
    }
}

class Program {
  public:
    explicit Program(const std::wstring& arguments, const wchar_t* program = L"Quorvane.exe") {
        std::wstring commandLine = L"\"" + ProgramPath(program) + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != 0;
    }
    ~Program() {
        if (started_) {
            if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(info_.hProcess, 99);
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    bool WaitForEnd(DWORD timeoutMs) { return WaitPumping(info_.hProcess, timeoutMs); }
    bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    DWORD id() const { return info_.dwProcessId; }

    // The first top-level window of this process with the given class (and title, if given),
    // waited for up to `timeoutMs`; null if none appears.
    HWND WaitForWindow(const wchar_t* className, const wchar_t* title = nullptr,
                       DWORD timeoutMs = kQuickMs) const {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            HWND window = nullptr;
            while ((window = FindWindowExW(nullptr, window, className, title)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == info_.dwProcessId)
                    return window;
            }
            PumpFor(50);
        }
        return nullptr;
    }

  private:
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

}  // namespace quorvane_test
