// Whether two program files are this program: the main program "Quorvane.exe" and the stub
// "Quorvane.scr" count as one, wherever either lies. Used to tell this program's own settings
// dialog from any other window that happens to carry the same caption.
//
// Pure. Paths are whole Windows paths ("C:\Windows\System32\Quorvane.scr") or bare names; the
// file name's stem (the part after the last "\" or "/" and before its last ".") is compared
// without regard to ASCII case. Empty or null paths are never the same program.
#pragma once

bool IsSameProgram(const wchar_t* ownPath, const wchar_t* otherPath);
