// What a reader of untrusted bytes says about its input: the one status vocabulary of the
// project's parsers (pictures, .x meshes, MSZIP blocks, music modules) and the one table of its
// names. Every reader keeps input that ended early (Truncated) apart from input that breaks its
// format (Invalid) all the way to its caller: a file cut short in a download or a copy and a
// file that is wrong are different faults to whoever has to fix them. Each reader's header says
// which of the values it returns. Header only, no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ParseStatus : uint8_t {
    Ok,
    Truncated,    // the input ends before what it announces
    Invalid,      // a field breaks the format, or sizes and counts contradict each other
    Unsupported,  // well-formed, but a kind or variant this reader does not take
    TooLarge,     // well-formed, but it asks for more than this reader's cap
};

// The status in a word or two ("truncated"); "unknown" for a value outside the enumeration.
inline const char* ParseStatusName(ParseStatus status) {
    static constexpr const char* kNames[] = {"ok", "truncated", "invalid", "unsupported",
                                             "too large"};
    static_assert(
        sizeof kNames / sizeof kNames[0] == static_cast<size_t>(ParseStatus::TooLarge) + 1,
        "one name for every status");
    const size_t index = static_cast<size_t>(status);
    return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "unknown";
}
