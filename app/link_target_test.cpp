/*
 * Checks the home page chosen for each language and the text LinkTarget makes of a link, including
 * its length limit.
 */
#include "app/link_target.h"

#include <gtest/gtest.h>

#include <string>

#include "app/links.h"

namespace {

TEST(Links, HomePageFollowsTheLanguage) {
    // Wrapped in std::string so that the characters are compared, not the pointers.
    EXPECT_EQ(std::string(HomePageFor(false)), kHomePage);
    EXPECT_EQ(std::string(HomePageFor(true)), kHomePageRussian);
}

TEST(LinkTarget, MailAddressesGetMailtoAndEverythingElseStays) {
    const struct {
        const char* target;
        const char* expected;
    } cases[] = {
        {"support@quorvane.example.org", "mailto:support@quorvane.example.org"},
        {"https://quorvane.example.org/faq", "https://quorvane.example.org/faq"},
        // The first special character decides: a page whose path holds an "@" is still a page.
        {"http://host/@user", "http://host/@user"},
        {"a%40b@c", "a%40b@c"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkTarget(c.target), c.expected) << c.target;
    }
}

TEST(LinkTarget, CutAt255Characters) {
    // 302 characters become 309 with the prefix and are then cut to 255, so "mailto:" survives and
    // the address loses its end.
    const std::string longMail = std::string(300, 'x') + "@y";
    const std::string text = LinkTarget(longMail);
    EXPECT_EQ(text.size(), kMaxLinkLength);
    EXPECT_EQ(text.substr(0, 7), "mailto:");
    // A text exactly at the limit keeps its full length.
    EXPECT_EQ(LinkTarget(std::string(255, 'a')).size(), 255u);
}

}  // namespace
