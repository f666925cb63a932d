// The show's side of following the stub that started it (the rules are in
// app/launcher_watch.h). Main program only, full-screen runs only.
#pragma once

#include <windows.h>

// When this show was started by the stub: keeps the stub's job open, and from a thread of its own
// posts `message` to `window` once the stub has ended; if the process is still there
// kLauncherEndGraceMs after that, closes the job, which ends it. Returns whether it follows a
// stub; a show started any other way (from a command prompt, a test) follows nothing. Call once,
// with the run's windows made.
bool FollowLauncher(HWND window, UINT message);
