#include "app/start_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StartError, MessagesForEveryCode) {
    EXPECT_EQ(std::string(StartErrorMessage(1)),
              "Unable to initialize Direct3D. You should update video card drivers.");
    EXPECT_EQ(std::string(StartErrorMessage(2)), "Unable to load textures");
    EXPECT_EQ(std::string(StartErrorMessage(3)), "Unable to load geometry");
    EXPECT_EQ(std::string(StartErrorMessage(4)), "Unable to create Direct3D object");
    for (int32_t other : {0, 5, -1, 1000}) {
        EXPECT_EQ(std::string(StartErrorMessage(other)), "Unknown error") << other;
    }
}

// A desktop that offers no device at all ends the run without a box; every other failure of the
// device creation shows the drivers message.
TEST(StartError, OnlyADesktopWithoutDevicesEndsQuietly) {
    const struct {
        int32_t result;
        int32_t error;
        bool shown;
    } cases[] = {
        {kDeviceNotAvailable, kStartDesktopHasNoDevice, false},
        {static_cast<int32_t>(0x8876017Cu), kStartNoDevice, true},  // out of video memory
        {static_cast<int32_t>(0x8876086Cu), kStartNoDevice, true},  // invalid call
        {static_cast<int32_t>(0x80004005u), kStartNoDevice, true},  // E_FAIL
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceStartError(c.result), c.error) << std::hex << c.result;
        EXPECT_EQ(StartErrorShown(DeviceStartError(c.result)), c.shown) << std::hex << c.result;
    }
    EXPECT_FALSE(StartErrorShown(kStartOk));
    for (int32_t shown : {kStartSceneFailed, kStartNoDirect3D})
        EXPECT_TRUE(StartErrorShown(shown)) << shown;
}

}  // namespace
