// The one table of status names: each status keeps the word its callers print (the asset
// checker's and the module renderer's messages), in the enumeration's order.
#include "base/parse_status.h"

#include <gtest/gtest.h>

TEST(ParseStatusName, EachStatusHasItsOwnWord) {
    const struct {
        ParseStatus status;
        const char* name;
    } cases[] = {
        {ParseStatus::Ok, "ok"},
        {ParseStatus::Truncated, "truncated"},
        {ParseStatus::Invalid, "invalid"},
        {ParseStatus::Unsupported, "unsupported"},
        {ParseStatus::TooLarge, "too large"},
        {static_cast<ParseStatus>(200), "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ParseStatusName(c.status), c.name) << static_cast<int>(c.status);
}
