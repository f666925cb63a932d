/*
 * Hands a link to the shell after LinkTarget has shaped it.
 */
#include "app/open_link.h"

#include <windows.h>

#include <shellapi.h>

#include "app/link_target.h"

void OpenLink(const char* target) {
    // LinkTarget takes a std::string, which must not be built from null.
    if (target == nullptr) {
        return;
    }
    const std::string text = LinkTarget(target);
    ShellExecuteA(nullptr, "open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
