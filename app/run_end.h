// What a full-screen run does when something outside it ends it, rather than the user's input.
//
//  - The session ends (WM_ENDSESSION with TRUE: a restart for updates, a log-off, Restart
//    Manager): the process may be ended at any moment once that message has been answered, so the
//    screen-saver flag is put back and the music's temporary files removed before answering, and
//    then the run ends in order.
//  - The session's end was called off (WM_ENDSESSION with FALSE): the run goes on.
//  - The stub that started the run has ended (app/launcher_watch.h), or the system suspends: the
//    run ends in order, as on a key.
// Other run modes end in their own ways and do nothing here. Pure.
#pragma once

enum class OutsideEnd { SessionEnding, SessionEndCalledOff, LauncherEnded, Suspend };

struct RunEndSteps {
    bool undoAtOnce = false;  // flag and files put back before the message is answered
    bool stop = false;        // the run ends in order
};

RunEndSteps StepsForOutsideEnd(OutsideEnd event, bool saverRun);
