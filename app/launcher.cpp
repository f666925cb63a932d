#include "app/launcher.h"

#include <tlhelp32.h>

#include "app/launcher_watch.h"

namespace {

struct Watch {
    HANDLE launcher;
    HANDLE job;  // held, never closed: the job must outlive the stub
    HWND window;
    UINT message;
};

uint64_t CreationTime(HANDLE process) {
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The id of the process that created this one, 0 when not found.
DWORD ParentProcessId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

DWORD WINAPI WatchLauncher(void* parameter) {
    const Watch watch = *static_cast<Watch*>(parameter);
    delete static_cast<Watch*>(parameter);
    WaitForSingleObject(watch.launcher, INFINITE);
    PostMessageW(watch.window, watch.message, 0, 0);
    // The run ends in order within a frame or two; a process that is still here is stuck, and
    // leaving it full-screen with no screen saver behind it would be worse than ending it hard.
    // It ends itself rather than closing the job's last handle from inside the job, which ends it
    // just the same on Windows but is a path Wine's server does not survive.
    Sleep(kLauncherEndGraceMs);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace

bool FollowLauncher(HWND window, UINT message) {
    LauncherFacts facts;
    HANDLE job =
        OpenJobObjectW(JOB_OBJECT_QUERY, FALSE, ShowJobName(GetCurrentProcessId()).c_str());
    facts.jobOpened = job != nullptr;
    BOOL inJob = FALSE;
    facts.inThatJob = job != nullptr && IsProcessInJob(GetCurrentProcess(), job, &inJob) && inJob;
    HANDLE launcher = nullptr;
    if (facts.inThatJob) {
        const DWORD parent = ParentProcessId();
        if (parent != 0)
            launcher = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
        facts.parentOpened = launcher != nullptr;
        if (launcher != nullptr)
            facts.parentCreated = CreationTime(launcher);
        facts.ownCreated = CreationTime(GetCurrentProcess());
    }
    HANDLE thread = nullptr;
    if (FollowsLauncher(facts)) {
        auto* watch = new Watch{launcher, job, window, message};
        thread = CreateThread(nullptr, 0, WatchLauncher, watch, 0, nullptr);
        if (thread == nullptr)
            delete watch;
    }
    if (thread == nullptr) {
        // Not followed: the job (if any) stays the stub's alone, as if never opened.
        if (launcher != nullptr)
            CloseHandle(launcher);
        if (job != nullptr)
            CloseHandle(job);
        return false;
    }
    CloseHandle(thread);
    return true;
}
