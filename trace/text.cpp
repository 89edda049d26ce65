#include "trace/text.h"

#include "ravoswecatengine.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace ravo
{
namespace
{

constexpr size_t kNowhere = std::string_view::npos;
constexpr std::string_view kDecimalDigits = "0123456789";

std::optional<uint32_t> DigitValue(char c, int base)
{
    uint32_t value = 0;
    if (std::from_chars(&c, &c + 1, value, base).ec != std::errc())
        return std::nullopt;
    return value;
}

bool HasHexMark(std::string_view text)
{
    return text.size() >= 2 && (text[1] == 'x' || text[1] == 'X');
}

std::string_view WithoutSign(std::string_view text)
{
    return text.substr(text.starts_with('-') || text.starts_with('+') ? 1 : 0);
}

std::string_view LeadingDigits(std::string_view text)
{
    return text.substr(0, text.find_first_not_of(kDecimalDigits));
}

// Wraps in 32 bits. A character that is no digit counts as 0.
uint32_t SumDigits(std::string_view digits, int base)
{
    uint32_t sum = 0;
    for (const char c : digits)
        sum = sum * base + DigitValue(c, base).value_or(0);
    return sum;
}

// The decimal value of a trimmed number text. Without a dot, "e" is a letter like any other.
double DecimalValue(std::string_view text)
{
    std::string_view digits = WithoutSign(text);
    if (digits.find('.') == kNowhere)
        digits = LeadingDigits(digits);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return text.starts_with('-') ? -value : value;
}

Result<int32_t> OrRefuse(std::optional<int32_t> value)
{
    if (!value)
        return Failure{RAVO_ERR_ARGUMENT};
    return *value;
}

} // namespace

std::string_view TrimLeftSpaces(std::string_view text) noexcept
{
    const size_t first = text.find_first_not_of(' ');
    return first == kNowhere ? text : text.substr(first);
}

std::string_view TrimRightSpaces(std::string_view text) noexcept
{
    const size_t last = text.find_last_not_of(' ');
    return last == kNowhere ? text : text.substr(0, last + 1);
}

std::string_view TrimSpaces(std::string_view text) noexcept
{
    return TrimLeftSpaces(TrimRightSpaces(text));
}

SplitText SplitAtToken(std::string_view text, std::string_view separator) noexcept
{
    const size_t at = separator.empty() ? kNowhere : text.find(separator);
    if (at == kNowhere)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

bool IsNumericStr(std::string_view text, bool allowHex, bool allowDot) noexcept
{
    if (text.empty())
        return false;
    text = TrimSpaces(text);
    text = allowHex && text.starts_with('0') && HasHexMark(text) ? text.substr(2) : WithoutSign(text);
    const auto isAllowed = [&](char c) { return c == '.' || DigitValue(c, allowHex ? 16 : 10).has_value(); };
    return std::all_of(text.begin(), text.end(), isAllowed) &&
           std::count(text.begin(), text.end(), '.') <= (allowDot ? 1 : 0);
}

bool IsIntegerStr(std::string_view text, bool allowHex) noexcept
{
    return IsNumericStr(text, allowHex, false);
}

bool IsNumberStr(std::string_view text, bool allowHex) noexcept
{
    return IsNumericStr(text, allowHex, true);
}

int32_t HexStrToInt(std::string_view text) noexcept
{
    return static_cast<int32_t>(SumDigits(text.substr(HasHexMark(text) ? 2 : 0), 16));
}

std::optional<int32_t> ParseIntStr(std::string_view text) noexcept
{
    if (!IsNumberStr(text, true))
        return std::nullopt;
    text = TrimSpaces(text);
    if (!IsIntegerStr(text, true))
    {
        using Limits = std::numeric_limits<int32_t>;
        return static_cast<int32_t>(std::clamp<double>(DecimalValue(text), Limits::min(), Limits::max()));
    }
    if (HasHexMark(text))
        return HexStrToInt(text);
    const uint32_t magnitude = SumDigits(LeadingDigits(WithoutSign(text)), 10);
    return static_cast<int32_t>(text.starts_with('-') ? 0 - magnitude : magnitude);
}

std::optional<double> ParseDoubleStr(std::string_view text) noexcept
{
    if (!IsNumberStr(text, true))
        return std::nullopt;
    text = TrimSpaces(text);
    if (IsIntegerStr(text, true) && HasHexMark(text))
        return static_cast<uint32_t>(HexStrToInt(text));
    return DecimalValue(text);
}

Result<int32_t> ParseNumberToken(std::string_view token)
{
    token = TrimSpaces(token);
    if (StartsWith(token, "#x"))
        return OrRefuse(ParseIntStr(std::string(token).replace(0, 1, 1, '0')));
    if (StartsWith(token, "#"))
        return OrRefuse(ParseIntStr(token.substr(1)));
    return OrRefuse(IsIntegerStr(token, false) ? ParseIntStr(token) : std::nullopt);
}

} // namespace ravo
