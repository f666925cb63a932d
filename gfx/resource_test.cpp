/*
 * Runs both lookups against resources built into the test program itself, first for found data,
 * then for the ways a lookup can fail.
 */
#include "gfx/resource.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/resource_test_ids.h"

namespace {

TEST(Resource, FindsRawDataByNumberAndByName) {
    HMODULE self = GetModuleHandleW(nullptr);
    ResourceData numbered;
    ASSERT_TRUE(FindResourceData(self, ID_NUMBERED, &numbered));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(numbered.bytes)), "numbered");
    // Eight letters and a terminating zero; the string comparison stops at that zero, so the size
    // is checked separately.
    EXPECT_EQ(numbered.size, 9u);

    ResourceData named;
    ASSERT_TRUE(FindNamedResourceData(self, L"NAMED_DATA", &named));
    // Must stop the test on a mismatch, since the bytes are indexed next.
    ASSERT_EQ(named.size, 4u);
    EXPECT_EQ(named.bytes[0], 0x01);
    EXPECT_EQ(named.bytes[3], 0x04);
}

TEST(Resource, MissingOrEmptyIsAFailureWithNothingGiven) {
    HMODULE self = GetModuleHandleW(nullptr);
    ResourceData data;
    EXPECT_FALSE(FindResourceData(self, 999, &data));
    EXPECT_EQ(data.bytes, nullptr);
    EXPECT_EQ(data.size, 0u);
    EXPECT_FALSE(FindResourceData(self, ID_EMPTY, &data));
    // Ids outside 1 to 65535 are refused before any lookup.
    EXPECT_FALSE(FindResourceData(self, 0, &data));
    EXPECT_FALSE(FindResourceData(self, 70000, &data));
    EXPECT_FALSE(FindNamedResourceData(self, L"NO_SUCH", &data));
    EXPECT_FALSE(FindNamedResourceData(self, nullptr, &data));
    EXPECT_EQ(data.size, 0u);
}

}  // namespace
