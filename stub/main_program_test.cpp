/*
 * Checks both functions against written-out results for directories that are plain, end in a
 * backslash, hold blanks, are empty or are overlong.
 */
#include "stub/main_program.h"

#include <gtest/gtest.h>

namespace {

TEST(MainProgram, CommandLineFromTheSystemDirectory) {
    const struct {
        const wchar_t* directory;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\Windows\\system32", L"C:\\Windows\\system32\\Quorvane.exe"},
        {L"C:\\Windows\\system32\\", L"C:\\Windows\\system32\\Quorvane.exe"},
        {L"D:\\Program Files\\Win dir\\system32",
         L"D:\\Program Files\\Win dir\\system32\\Quorvane.exe"},
        {L"", L"\\Quorvane.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainProgramPath(c.directory), c.path);
        EXPECT_EQ(MainProgramCommandLine(c.directory), std::wstring(c.path) + L" /s");
    }
}

// The 300 characters are cut to 260 first; the last one kept is an x, so the backslash still
// follows.
TEST(MainProgram, OverlongDirectoryIsCut) {
    const std::wstring directory(300, L'x');
    const std::wstring path = MainProgramPath(directory);
    EXPECT_EQ(path, std::wstring(kMaxSystemDirectory, L'x') + L"\\Quorvane.exe");
}

}  // namespace
