/*
 * Maps an outside event to the steps a saver run takes; other modes and a called-off session end
 * keep the all-false defaults.
 */
#include "app/run_end.h"

RunEndSteps StepsForOutsideEnd(OutsideEnd event, bool saverRun) {
    RunEndSteps steps;
    if (!saverRun)
        return steps;
    switch (event) {
        case OutsideEnd::SessionEnding:
            steps.undoAtOnce = true;
            steps.stop = true;
            break;
        case OutsideEnd::SessionEndCalledOff:
            break;
        case OutsideEnd::LauncherEnded:
        case OutsideEnd::Suspend:
            steps.stop = true;
            break;
    }
    return steps;
}
