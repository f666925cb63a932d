// The stub's full-screen run: the main program does the show, the stub starts it and waits.
#pragma once

// Starts "<system directory>\Quorvane.exe /s" with its window shown normally and waits, without
// a time limit, until it has ended. The main program may take the foreground from the stub, and
// it runs in a job that ends it when the stub ends, even when the stub is killed. A main program
// that is missing or cannot be started ends the wait at once, without a message.
void LaunchMainProgram();
