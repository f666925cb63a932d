#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* commandLine;
    RunMode mode;
    uint64_t parentWindow;
    bool checkConfigWindow;
};

TEST(CommandLine, ModesAndHandles) {
    const Case cases[] = {
        // No option, the saver letters and anything unknown run the show.
        {"Quorvane.exe", RunMode::Saver, 0, false},
        {"Quorvane.exe /s", RunMode::Saver, 0, false},
        {"Quorvane.exe /S", RunMode::Saver, 0, false},
        {"Quorvane.exe -s", RunMode::Saver, 0, false},
        {"Quorvane.exe /x", RunMode::Saver, 0, false},
        {"Quorvane.exe /", RunMode::Saver, 0, false},
        {"Quorvane.exe /1", RunMode::Saver, 0, false},
        {"", RunMode::Saver, 0, false},
        // Preview with the handle in every written form.
        {"Quorvane.exe /p 1234", RunMode::Preview, 1234, false},
        {"Quorvane.exe /p:1234", RunMode::Preview, 1234, false},
        {"Quorvane.exe /P1234", RunMode::Preview, 1234, false},
        {"Quorvane.exe /p", RunMode::Preview, 0, false},
        {"Quorvane.exe /p abc", RunMode::Preview, 0, false},
        {"Quorvane.exe /p 12x34", RunMode::Preview, 12, false},
        // Settings and test look for an open settings window first.
        {"Quorvane.exe /c:5678", RunMode::Config, 5678, true},
        {"Quorvane.exe /C", RunMode::Config, 0, true},
        {"Quorvane.exe /t", RunMode::Test, 0, true},
        {"Quorvane.exe -T 99", RunMode::Test, 0, true},
        {"Quorvane.exe /a 42", RunMode::Password, 42, false},
        {"Quorvane.exe /A", RunMode::Password, 0, false},
        // The marker need not follow a blank.
        {"Quorvane.exe foo-t", RunMode::Test, 0, true},
        // A quoted program name is skipped whole, even with "-" or "/" inside it.
        {"\"C:\\My-Stuff\\Quorvane.exe\" /p 7", RunMode::Preview, 7, false},
        {"\"C:\\a-t\\Quorvane.exe\"", RunMode::Saver, 0, false},
        {"\"C:/p/Quorvane.exe\" /c", RunMode::Config, 0, true},
        // An unclosed quote swallows everything.
        {"\"C:\\a-t\\Quorvane.exe /p 5", RunMode::Saver, 0, false},
        // An unquoted name ends at its first blank, so a hyphen after a blank counts.
        {"C:\\My-Stuff\\Quorvane.exe /p 7", RunMode::Preview, 7, false},
        {"C:\\My Stuff-t\\Quorvane.exe", RunMode::Test, 0, true},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = ParseCommandLineText(c.commandLine);
        EXPECT_EQ(parsed.mode, c.mode) << c.commandLine;
        EXPECT_EQ(parsed.parentWindow, c.parentWindow) << c.commandLine;
        EXPECT_EQ(parsed.checkConfigWindow, c.checkConfigWindow) << c.commandLine;
    }
}

TEST(CommandLine, WideTextParsesTheSame) {
    const ParsedCommandLine parsed = ParseCommandLineText(L"\"C:\\Win-dows\\Q.exe\" /P:4321");
    EXPECT_EQ(parsed.mode, RunMode::Preview);
    EXPECT_EQ(parsed.parentWindow, 4321u);
    EXPECT_EQ(ParseCommandLineText(static_cast<const wchar_t*>(nullptr)).mode, RunMode::Saver);
}

TEST(CommandLine, OverlongNumbersWrapInsteadOfOverflowing) {
    const ParsedCommandLine parsed =
        ParseCommandLineText("q /p 340282366920938463463374607431768211457");  // 2^128 + 1
    EXPECT_EQ(parsed.mode, RunMode::Preview);
    EXPECT_EQ(parsed.parentWindow, 1u);
}

}  // namespace
