// Run modes of the two programs, chosen once from the command line at start.
// The numeric values are fixed: other code compares against them and they never change.
#pragma once

#include <cstdint>

enum class RunMode : int32_t {
    Config = 0,    // settings dialog, then end
    Preview = 1,   // still picture inside the Display Properties preview box
    Saver = 2,     // full-screen show until the user ends it
    Test = 3,      // captioned test window, ends at once
    Password = 4,  // nothing to do, ends at once
};
