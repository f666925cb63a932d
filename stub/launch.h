// The stub's full-screen run: the main program does the show, the stub starts it and waits.
#pragma once

// Starts "<system directory>\Quorvane.exe /s" with its window shown normally and waits, without
// a time limit, until it has ended. The main program may take the foreground from the stub. When
// the stub ends, even killed, the main program ends its run in order; the job it runs in ends it
// if it has not within a few seconds (app/launcher_watch.h). A main program
// that is missing or cannot be started ends the wait at once, without a message.
void LaunchMainProgram();
