// What the shell is asked to open for a link: a mail address (its first special character is
// "@") becomes "mailto:<address>"; a web address or anything else is opened as it stands.
// The result holds at most 255 characters; a longer one is cut there.
#pragma once

#include <string>

constexpr size_t kMaxLinkLength = 255;

std::string LinkTarget(const std::string& target);
