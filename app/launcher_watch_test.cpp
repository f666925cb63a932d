/*
 * Pins the exact text of the job name and tries FollowsLauncher on two accepted starts and several
 * spoiled ones.
 */
#include "app/launcher_watch.h"

#include <gtest/gtest.h>

TEST(LauncherWatch, JobNameIsTheShowsOwnInTheSessionNamespace) {
    EXPECT_EQ(ShowJobName(4321), L"Local\\Quorvane.Show.4321");
    // An id with the top bit set must print unsigned, as 4294967292 and not as -4.
    EXPECT_EQ(ShowJobName(0xFFFFFFFCu), L"Local\\Quorvane.Show.4294967292");
    EXPECT_NE(ShowJobName(12), ShowJobName(123));
}

TEST(LauncherWatch, FollowsOnlyTheStubThatMadeItsJob) {
    // Parents created at 900 and 1000 pass against this start, one created at 1001 fails.
    constexpr uint64_t kShowStart = 1000;
    struct Case {
        const char* what;
        // Filled by position in the cases below, so reordering the fields of LauncherFacts would
        // change what they test.
        LauncherFacts facts;
        bool follows;
    };
    const Case cases[] = {
        {"started by the stub", {true, true, true, 900, kShowStart}, true},
        {"parent made in the same tick", {true, true, true, kShowStart, kShowStart}, true},
        {"started without a stub (no job of its name)",
         {false, false, true, 900, kShowStart},
         false},
        {"a job of its name it is not in", {true, false, true, 900, kShowStart}, false},
        {"parent gone", {true, true, false, 0, kShowStart}, false},
        {"parent id reused by a later process", {true, true, true, 1001, kShowStart}, false},
        {"parent's start unknown", {true, true, true, 0, kShowStart}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FollowsLauncher(c.facts), c.follows) << c.what;
}
