#include "trace/trace_format.h"

#include <algorithm>
#include <cstdio>

namespace ravo
{
namespace
{

constexpr size_t kNowhere = std::string_view::npos;
constexpr std::string_view kModifiers = "-+ #0123456789."; // flags, width and precision
constexpr std::string_view kSizePrefixes = "hljztL";       // passed over: the argument knows its size

using Kind = TraceArg::Kind;
using Piece = std::array<char, TraceLine::kMaxLength + 1>;

bool IsOneOf(char c, std::string_view set)
{
    return set.find(c) != kNowhere;
}

template <class Value>
Piece Print(std::string_view modifiers, const char* size, char conversion, Value value)
{
    constexpr size_t kMaxModifiers = 16;
    std::array<char, kMaxModifiers + sizeof "%lld"> format{};
    std::snprintf(format.data(), format.size(), "%%%.*s%s%c",
                  static_cast<int>(std::min(modifiers.size(), kMaxModifiers)), modifiers.data(), size,
                  conversion);
    Piece piece{};
    std::snprintf(piece.data(), piece.size(), format.data(), value);
    return piece;
}

Piece PrintInteger(std::string_view modifiers, char conversion, const TraceArg& arg)
{
    const bool isAddress = arg.kind == Kind::Pointer || arg.kind == Kind::Text;
    if (!IsOneOf(conversion, "diuoxX"))
        conversion = isAddress ? 'x' : 'd';
    if (isAddress && IsOneOf(conversion, "di"))
        conversion = 'u';
    if (arg.kind == Kind::Word)
        return Print(modifiers, "", conversion, static_cast<uint32_t>(arg.bits));
    return Print(modifiers, "ll", conversion, static_cast<unsigned long long>(arg.bits));
}

Piece Convert(std::string_view modifiers, char conversion, const TraceArg& arg)
{
    const bool wantsReal = IsOneOf(conversion, "eEfFgG");
    if (arg.kind == Kind::Real)
        return Print(modifiers, "", wantsReal ? conversion : 'g', arg.real);
    if (wantsReal)
        return Print(modifiers, "", conversion, static_cast<double>(static_cast<int64_t>(arg.bits)));
    if (conversion == 's' && arg.kind == Kind::Text)
    {
        const auto* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(arg.bits));
        return Print(modifiers, "", 's', text != nullptr ? text : "(null)");
    }
    if (conversion == 'c' && arg.kind == Kind::Word)
        return Print(modifiers, "", 'c', static_cast<int>(arg.bits));
    return PrintInteger(modifiers, conversion, arg);
}

} // namespace

void TraceLine::Add(std::string_view format, TraceArgs args) noexcept
{
    const size_t lineEnds = format.size() - (format.find_last_not_of('\n') + 1);
    const TraceArg* next = args.begin();
    while (!format.empty())
    {
        const size_t percent = format.find('%');
        const size_t prefix =
            percent == kNowhere ? kNowhere : format.find_first_not_of(kModifiers, percent + 1);
        const size_t letter = format.find_first_not_of(kSizePrefixes, prefix);
        if (letter == kNowhere)
        {
            Put(format);
            break;
        }

        Put(format.substr(0, percent));
        if (format[letter] == '%')
            Put("%");
        else if (next == args.end())
            Put(format.substr(percent, letter + 1 - percent));
        else
            Put(Convert(format.substr(percent + 1, prefix - percent - 1), format[letter], *next++).data());
        format.remove_prefix(letter + 1);
    }

    if (m_length == kMaxLength)
    {
        const size_t kept = std::min(lineEnds, kMaxLength);
        std::fill_n(&m_text[kMaxLength - kept], kept, '\n');
    }
}

void TraceLine::Put(std::string_view text) noexcept
{
    m_length += text.copy(&m_text[m_length], kMaxLength - m_length);
}

} // namespace ravo
