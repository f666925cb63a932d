#include "app/link_target.h"

std::string LinkTarget(const std::string& target) {
    // Only the first of "%", "/", ":" and "@" decides: "http://x/@y" is a web page.
    const size_t first = target.find_first_of("%/:@");
    std::string text =
        (first != std::string::npos && target[first] == '@') ? "mailto:" + target : target;
    if (text.size() > kMaxLinkLength) {
        text.resize(kMaxLinkLength);
    }
    return text;
}
