// Opens a web page or a mail address with the user's default program (the shell's "open"
// verb). The outcome is not examined: a missing browser is the system's to report.
#pragma once

void OpenLink(const char* target);
