#include "app/crash_guard.h"

#include <windows.h>

#include <exception>

namespace {

void (*cleanupRoutine)() = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::terminate_handler previousTerminate = nullptr;
volatile LONG fired = 0;

DWORD WINAPI CleanupThread(void*) {
    if (cleanupRoutine != nullptr)
        cleanupRoutine();
    return 0;
}

[[noreturn]] void CleanUpAndEnd() {
    // A second fault (in the clean-up itself, or on another thread meanwhile) must not start the
    // clean-up again: it only waits here for the first one to end the process.
    if (InterlockedExchange(&fired, 1) == 0) {
        HANDLE worker = CreateThread(nullptr, 0, CleanupThread, nullptr, 0, nullptr);
        if (worker != nullptr) {
            WaitForSingleObject(worker, kCrashCleanupMs);
            CloseHandle(worker);
        }
        TerminateProcess(GetCurrentProcess(), 0);
    }
    for (;;)
        Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
    CleanUpAndEnd();
}

void OnTerminate() {
    CleanUpAndEnd();
}

}  // namespace

void ArmCrashGuard(void (*cleanup)()) {
    cleanupRoutine = cleanup;
    fired = 0;
    previousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
    previousTerminate = std::set_terminate(OnTerminate);
}

void DisarmCrashGuard() {
    SetUnhandledExceptionFilter(previousFilter);
    std::set_terminate(previousTerminate);
    cleanupRoutine = nullptr;
}
