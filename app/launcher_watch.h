// How a full-screen show started by the stub follows the stub's life.
//
// The stub (the program Windows runs as the screen saver) starts the show and puts it in a job
// that ends everything in it when the job's last handle closes, so no full-screen show can
// outlive a stub that is killed. A show ended that way cannot put back the screen-saver flag or
// remove its music's temporary files. So the stub names the job after the show's process id; the
// show opens the job by that name at start, which both proves the stub started it and keeps the
// job open after the stub is gone. The show then waits on the stub's process: when the stub ends
// the show ends in order, and only if it has not ended `kLauncherEndGraceMs` later does it close
// its own handle of the job, which ends it the hard way (the job as a backstop only).
//
// Pure: the Windows glue gathers the facts (app/launcher.cpp).
#pragma once

#include <cstdint>
#include <string>

// The job's name for the show with process id `showProcessId`, in the session's own namespace:
// "Local\Quorvane.Show.<id in decimal>".
std::wstring ShowJobName(uint32_t showProcessId);

// How long the show may take to end in order after its stub has ended, milliseconds.
constexpr uint32_t kLauncherEndGraceMs = 5000;

// What the show found out about its start. Creation times are the system's 100 ns ticks.
struct LauncherFacts {
    bool jobOpened = false;      // a job of the show's own name exists and was opened
    bool inThatJob = false;      // the show's process is in it
    bool parentOpened = false;   // the process that created the show could be opened
    uint64_t parentCreated = 0;  // when that process was created, 0 when unknown
    uint64_t ownCreated = 0;     // when the show was created, 0 when unknown
};

// Whether the show follows a stub: only when it runs in the job of its own name (so the stub made
// it) and its parent is still the process that created it: a process id is reused once its
// process is gone, and a process created after the show cannot be its parent (unknown times
// prove nothing).
bool FollowsLauncher(const LauncherFacts& facts);
