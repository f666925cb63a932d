// Settings are decimal numbers stored as text ("%d": optional minus sign and digits).
// Pure text conversions shared by the registry store of both programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Reads a number the way "%d" scanning does: skips leading white space, takes an optional sign
// and the decimal digits, ignores whatever follows ("  7abc" is 7). Looks at no more than `size`
// characters and stops at a zero character. No digits at all gives no number. A value beyond the
// 32-bit range saturates at its nearest end instead of overflowing.
std::optional<int32_t> ParseSettingNumber(const char* text, size_t size);

// "%d" of the number: "-3", "0", "2147483647".
std::string FormatSettingNumber(int32_t value);
