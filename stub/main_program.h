// Where the stub finds the main program for a full-screen run: "Quorvane.exe" in the Windows
// system directory, started with "/s".
//
// The command line is the system directory as the system reports it, a backslash unless it
// already ends in one, then "Quorvane.exe /s". The program path is the same without " /s"; it is
// passed to process creation as the program name as well, so that a directory containing blanks
// can never make the system pick a different program from the command line's first word.
// A directory text longer than kMaxSystemDirectory characters is cut there. Pure.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMaxSystemDirectory = 260;

std::wstring MainProgramPath(const std::wstring& systemDirectory);
std::wstring MainProgramCommandLine(const std::wstring& systemDirectory);
