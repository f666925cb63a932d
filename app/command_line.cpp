#include "app/command_line.h"

namespace {

template <typename Char>
bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t');
}

template <typename Char>
bool IsDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// Moves past the program name: a quoted name as a whole (quotes may hold "/" or "-" in a folder
// name), an unquoted one up to and including its first blank.
template <typename Char>
const Char* SkipProgramName(const Char* p) {
    if (*p == Char('"')) {
        ++p;
        while (*p && *p != Char('"')) {
            ++p;
        }
        return *p ? p + 1 : p;
    }
    while (*p && !IsBlank(*p)) {
        ++p;
    }
    return *p ? p + 1 : p;
}

template <typename Char>
uint64_t ReadHandleNumber(const Char* p) {
    while (*p && !IsDigit(*p)) {
        ++p;
    }
    uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10u + static_cast<uint64_t>(*p - Char('0'));
    }
    return value;
}

template <typename Char>
ParsedCommandLine Parse(const Char* text) {
    ParsedCommandLine result;
    if (text == nullptr) {
        return result;
    }
    // The option marker need not follow a blank: "foo-t" selects the test mode.
    const Char* p = SkipProgramName(text);
    while (*p && *p != Char('/') && *p != Char('-')) {
        ++p;
    }
    if (!*p) {
        return result;
    }
    const Char letter = p[1];
    // The letter exists (it is not the terminator) for the cases that read p[2].
    switch (letter) {
        case Char('a'):
        case Char('A'):
            result.parentWindow = ReadHandleNumber(p + 2);
            result.mode = RunMode::Password;
            break;
        case Char('p'):
        case Char('P'):
            result.parentWindow = ReadHandleNumber(p + 2);
            result.mode = RunMode::Preview;
            break;
        case Char('c'):
        case Char('C'):
            result.parentWindow = ReadHandleNumber(p + 2);
            result.mode = RunMode::Config;
            result.checkConfigWindow = true;
            break;
        case Char('t'):
        case Char('T'):
            result.mode = RunMode::Test;
            result.checkConfigWindow = true;
            break;
        default:
            result.mode = RunMode::Saver;
            break;
    }
    return result;
}

}  // namespace

ParsedCommandLine ParseCommandLineText(const char* text) {
    return Parse(text);
}
ParsedCommandLine ParseCommandLineText(const wchar_t* text) {
    return Parse(text);
}
