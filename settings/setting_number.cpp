/*
 * Turns decimal text into a 32-bit number and back; the parser walks one index through blanks,
 * sign and digits, testing it against the size before each read.
 */
#include "settings/setting_number.h"

#include <limits>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<int32_t> ParseSettingNumber(const char* text, size_t size) {
    if (text == nullptr) {
        return std::nullopt;
    }
    size_t i = 0;
    while (i < size && text[i] != '\0' && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing once past the 32-bit range.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    bool anyDigit = false;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        // A step starts from at most 2147483648, so it ends at 21474836489 or less, well inside 64
        // bits; later digits are passed over.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    if (negative) {
        // The minimum's magnitude equals kLimit, so "-2147483648" is answered here and never
        // reaches the narrowing cast.
        return magnitude >= kLimit ? std::numeric_limits<int32_t>::min()
                                   : static_cast<int32_t>(-magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(magnitude);
}

std::string FormatSettingNumber(int32_t value) {
    return std::to_string(value);
}
