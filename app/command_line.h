// The screen-saver command line: one option letter after "/" or "-", sometimes followed by a
// window handle in decimal ("/p 1234", "/p:1234", "/P1234", "/c:5678").
//
// Pure: the caller passes the whole command line as the system reports it (program name
// included). Looking for an already open settings window (options C and T) needs the window
// system, so the result only says whether that look is due; the caller does it.
#pragma once

#include <cstdint>

#include "app/run_mode.h"

struct ParsedCommandLine {
    RunMode mode = RunMode::Saver;
    // Decimal number found after the letter of A, C or P; 0 when there is none. Digits beyond
    // what 64 bits hold wrap around rather than overflow.
    uint64_t parentWindow = 0;
    // True for C and T: if the settings window is already open, bring it up and end instead.
    bool checkConfigWindow = false;
};

// Accepts narrow or wide text (the Windows program passes the wide command line). Never reads
// past the terminating zero.
ParsedCommandLine ParseCommandLineText(const char* text);
ParsedCommandLine ParseCommandLineText(const wchar_t* text);
