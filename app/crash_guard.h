// The last way out of a full-screen run: a fault the program did not expect (an access violation
// inside a frame, a fault in a driver, an exception nobody caught). mingw-w64's `catch (...)` does
// not catch structured exceptions, so without this the process would die with the music's
// temporary files in the temporary folder and the system still told that a screen saver runs.
//
// ArmCrashGuard installs a process-wide unhandled-exception filter and a terminate handler. When
// either fires, the clean-up given runs once, on a fresh thread (the faulting one may have no
// stack left or hold locks), for at most kCrashCleanupMs; then the process ends with exit code 0,
// as every way out of the program does. DisarmCrashGuard takes both away again; the orderly end
// of a run calls it after doing the same clean-up itself.
//
// Lifecycle: armed by the main thread once the run has something to undo, disarmed at the end of
// the run. The clean-up must be safe to run after, or instead of, the orderly one.
#pragma once

#include <cstdint>

constexpr uint32_t kCrashCleanupMs = 3000;

void ArmCrashGuard(void (*cleanup)());
void DisarmCrashGuard();
