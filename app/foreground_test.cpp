/*
 * Plays scripted input through a ForegroundHandOver and checks both the step each input returns
 * and the foreground state left at the end. The table test calls Started once per case and then
 * OnInput in order, so later inputs see the state earlier ones left. The second test covers Took,
 * which the table never calls.
 */
#include "app/foreground.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Input {
    BackgroundInput input;
    bool inBackground;
    // What OnInput must return for this input, checked before the next one is fed in.
    ForegroundStep expected;
};

}  // namespace

// Sequences of input as a user gives it, after a start that did or did not get the foreground.
TEST(ForegroundHandOver, KeysInTheBackgroundEndTheRunAndTheMouseTakesTheForeground) {
    using I = BackgroundInput;
    using S = ForegroundStep;
    struct Case {
        const char* what;
        bool gotForeground;
        std::vector<Input> inputs;
        // Comes from Started and the inputs alone. In the mouse-then-key case TakeForeground
        // leaves it false, and the key arriving with inBackground false turns it true.
        bool foregroundAfter;
    };
    const Case cases[] = {
        {"foreground at start, key", true, {{I::KeyDown, false, S::None}}, true},
        {"refused at start, key in the background ends the run",
         false,
         {{I::KeyDown, true, S::EndRun}},
         false},
        {"refused at start, the release of an earlier key does nothing",
         false,
         {{I::KeyUp, true, S::None}},
         false},
        {"refused at start, mouse takes the foreground, then keys come as usual",
         false,
         {{I::Mouse, true, S::TakeForeground}, {I::KeyDown, false, S::None}},
         true},
        {"foreground lost later, key in the background still ends the run",
         true,
         {{I::Mouse, false, S::None}, {I::KeyDown, true, S::EndRun}},
         false},
        {"every mouse input in the background asks again",
         false,
         {{I::Mouse, true, S::TakeForeground}, {I::Mouse, true, S::TakeForeground}},
         false},
    };
    for (const Case& c : cases) {
        ForegroundHandOver handOver;
        handOver.Started(c.gotForeground);
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ(handOver.OnInput(c.inputs[i].input, c.inputs[i].inBackground),
                      c.inputs[i].expected)
                << c.what << ", input " << i;
        EXPECT_EQ(handOver.Foreground(), c.foregroundAfter) << c.what;
    }
}

// A request alone changes nothing to true; only the reported result does, and a later report
// replaces an earlier one.
TEST(ForegroundHandOver, TakingTheForegroundIsRecordedAsItWent) {
    ForegroundHandOver handOver;
    handOver.Started(false);
    // ASSERT rather than EXPECT, because the Took calls below answer this request and mean nothing
    // without it.
    ASSERT_EQ(handOver.OnInput(BackgroundInput::Mouse, true), ForegroundStep::TakeForeground);
    handOver.Took(false);
    EXPECT_FALSE(handOver.Foreground());
    handOver.Took(true);
    EXPECT_TRUE(handOver.Foreground());
}
