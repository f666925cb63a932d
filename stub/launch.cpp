#include "stub/launch.h"

#include <windows.h>

#include <string>

#include "app/launcher_watch.h"
#include "stub/main_program.h"

namespace {

// A job that ends every process in it when its last handle closes: the full-screen show never
// outlives the screen saver that Windows started, even when the stub is killed. It carries the
// show's name (app/launcher_watch.h), so the show can hold it open and end in order when the stub
// ends, the job ending it only if it does not. A name some other program took first is not used:
// the job is then unnamed and the show simply ends with it. What the show starts in turn (the
// browser a link opens) breaks away from the job silently and lives on. Null when the system
// refuses one; the show then runs unguarded.
HANDLE KillOnCloseJob(DWORD showProcessId) {
    HANDLE job = CreateJobObjectW(nullptr, ShowJobName(showProcessId).c_str());
    if (job != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(job);
        job = CreateJobObjectW(nullptr, nullptr);
    }
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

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
    // Started suspended, so it is inside the job and allowed the foreground before it runs.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process))
        return;
    HANDLE job = KillOnCloseJob(process.dwProcessId);
    if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    // Windows gave the foreground to this stub; the show must be able to take it, or the keys
    // that end it would go to the program behind. This fails only when the stub may not set the
    // foreground itself, and then there is nothing it could hand on: the show, refused the
    // foreground, hears the keyboard in the background instead (app/foreground.h).
    if (!AllowSetForegroundWindow(process.dwProcessId))
        OutputDebugStringW(L"Quorvane: the foreground could not be handed to the show\n");
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (job != nullptr)
        CloseHandle(job);
}
