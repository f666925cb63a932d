/*
 * Runs a table of path pairs through IsSameProgram: matches across folders, extensions and letter
 * case, then refusals for other names, empty paths and null.
 */
#include "app/program_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramName, MainProgramAndStubAreOneProgramWhereverTheyLie) {
    // Only the last extension is cut, so "Quorvane.old.exe" leaves 12 characters against 8 and is
    // refused.
    const struct {
        const wchar_t* own;
        const wchar_t* other;
        bool same;
    } cases[] = {
        {L"C:\\Windows\\System32\\Quorvane.exe", L"C:\\Windows\\System32\\Quorvane.scr", true},
        {L"C:\\Windows\\System32\\Quorvane.scr", L"D:\\Users\\me\\Downloads\\QUORVANE.EXE", true},
        {L"C:\\a.b\\Quorvane.exe", L"Quorvane", true},
        {L"C:\\a\\Quorvane.exe", L"C:/b/quorvane.scr", true},
        {L"C:\\Windows\\System32\\Quorvane.exe", L"C:\\Windows\\notepad.exe", false},
        {L"C:\\Quorvane.exe", L"C:\\QuorvaneSetup.exe", false},
        {L"C:\\Quorvane.exe", L"C:\\Quorvane.exe\\other.exe", false},
        {L"C:\\Quorvane.exe", L"C:\\Quorvane.old.exe", false},
        {L"C:\\Quorvane.exe", L"", false},
        {L"", L"", false},
        {L"C:\\Quorvane.exe", nullptr, false},
    };
    for (const auto& c : cases) {
        // The other path is null in one row, so the message tests it before reading a character.
        EXPECT_EQ(IsSameProgram(c.own, c.other), c.same)
            << (c.other != nullptr ? c.other[0] : L'-') << " " << c.same;
    }
}

}  // namespace
