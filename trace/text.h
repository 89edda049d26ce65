// Trimming and splitting of texts, and numbers in texts. A blank is the space character alone. Nothing here
// depends on the process's locale.
#pragma once

#include "common/result.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ravo
{

// A text of nothing but blanks is left as it is.
std::string_view TrimLeftSpaces(std::string_view text) noexcept;
std::string_view TrimRightSpaces(std::string_view text) noexcept;
std::string_view TrimSpaces(std::string_view text) noexcept;

constexpr bool StartsWith(std::string_view text, std::string_view prefix) noexcept
{
    return text.starts_with(prefix);
}

struct SplitText
{
    std::string_view head; // before the separator; the whole text when there is none
    std::string_view rest; // behind the separator's first character
};

SplitText SplitAtToken(std::string_view text, std::string_view separator) noexcept;

// Whether the trimmed text holds only digits after an optional sign; with `allowHex` also a leading "0x" and
// the letters a to f, and with `allowDot` one dot.
bool IsNumericStr(std::string_view text, bool allowHex, bool allowDot) noexcept;
bool IsIntegerStr(std::string_view text, bool allowHex) noexcept;
bool IsNumberStr(std::string_view text, bool allowHex) noexcept;

// Hexadecimal digits, with or without "0x". Wraps in 32 bits.
int32_t HexStrToInt(std::string_view text) noexcept;

// The value of a text that IsNumberStr accepts with hexadecimal allowed. It is hexadecimal only after "0x";
// otherwise the digits end at the first letter. ParseIntStr drops a fraction, and wraps whole numbers in
// 32 bits, so that an unsigned value can be written in decimal.
std::optional<int32_t> ParseIntStr(std::string_view text) noexcept;
std::optional<double> ParseDoubleStr(std::string_view text) noexcept;

// A number of a device description: "#x1F", "#25" or "250". Anything else is RAVO_ERR_ARGUMENT.
Result<int32_t> ParseNumberToken(std::string_view token);

} // namespace ravo
