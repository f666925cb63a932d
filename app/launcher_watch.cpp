/*
 * Turns a process id into a job name, and start-up facts into a yes or no.
 */
#include "app/launcher_watch.h"

std::wstring ShowJobName(uint32_t showProcessId) {
    return L"Local\\Quorvane.Show." + std::to_wstring(showProcessId);
}

bool FollowsLauncher(const LauncherFacts& facts) {
    // Equal creation times pass; zero means unknown and fails.
    return facts.jobOpened && facts.inThatJob && facts.parentOpened && facts.parentCreated != 0 &&
           facts.ownCreated != 0 && facts.parentCreated <= facts.ownCreated;
}
