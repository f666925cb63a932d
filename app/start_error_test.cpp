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

}  // namespace
