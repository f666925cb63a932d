// The stub's full-screen run: the main program does the show, the stub starts it and waits.
#pragma once

// Starts "<system directory>\Quorvane.exe /s" with its window shown normally and waits, without
// a time limit, until it has ended. A main program that is missing or cannot be started ends
// the wait at once, without a message.
void LaunchMainProgram();
