/*
 * Checks StepsForOutsideEnd against a table in which undoAtOnce is expected for SessionEnding
 * alone, and no step at all where saverRun is false.
 */
#include "app/run_end.h"

#include <gtest/gtest.h>

TEST(RunEnd, OnlyTheSessionsEndUndoesBeforeAnsweringAndOnlySaverRunsEnd) {
    struct Case {
        OutsideEnd event;
        bool saverRun;
        bool undoAtOnce;
        bool stop;
    };
    const Case cases[] = {
        {OutsideEnd::SessionEnding, true, true, true},
        {OutsideEnd::SessionEndCalledOff, true, false, false},
        {OutsideEnd::LauncherEnded, true, false, true},
        {OutsideEnd::Suspend, true, false, true},
        {OutsideEnd::SessionEnding, false, false, false},
        {OutsideEnd::LauncherEnded, false, false, false},
        {OutsideEnd::Suspend, false, false, false},
    };
    for (const Case& c : cases) {
        const RunEndSteps steps = StepsForOutsideEnd(c.event, c.saverRun);
        // A scoped enum has no stream output of its own, so the event is printed as its number: a
        // failing Suspend row of a saver run reads "3 saver".
        EXPECT_EQ(steps.undoAtOnce, c.undoAtOnce)
            << static_cast<int>(c.event) << (c.saverRun ? " saver" : " other mode");
        EXPECT_EQ(steps.stop, c.stop)
            << static_cast<int>(c.event) << (c.saverRun ? " saver" : " other mode");
    }
}
