#include "common/string_ext.h"

#include <algorithm>

namespace ravo
{

void CStringExt::DeleteChars(int index, int count)
{
    if (Holds(index) && count > 0)
        erase(index, count);
}

int CStringExt::RemoveSpaces(int from)
{
    const int count = CountChar(' ', from);
    if (count != 0)
        erase(std::remove(begin() + from, end(), ' '), end());
    return count;
}

void CStringExt::TrimBoth()
{
    constexpr const char* kWhitespace = " \t\r\n\v\f";
    erase(find_last_not_of(kWhitespace) + 1);
    erase(0, find_first_not_of(kWhitespace));
}

std::string CStringExt::SubstrFrom(int index, int count) const
{
    return Holds(index) ? substr(index, count < 0 ? npos : count) : std::string();
}

std::string CStringExt::SubstrTo(int index, int count) const
{
    if (!Holds(index))
        return {};
    const int length = count < 0 ? index + 1 : std::min(count, index + 1);
    return substr(index + 1 - length, length);
}

int CStringExt::FindChar(char wanted, int from, Search direction) const noexcept
{
    if (!Holds(from))
        return -1;
    const size_t index = direction == Search::Forward ? find(wanted, from) : rfind(wanted, from);
    return index == npos ? -1 : static_cast<int>(index);
}

int CStringExt::CountChar(char wanted, int from) const noexcept
{
    return Holds(from) ? static_cast<int>(std::count(begin() + from, end(), wanted)) : 0;
}

int CStringExt::SplitAtChar(char separator, std::string& before, std::string& after, Search direction) const
{
    const int index =
        FindChar(separator, direction == Search::Forward ? 0 : static_cast<int>(size()) - 1, direction);
    if (index >= 0)
    {
        const std::string whole = *this; // either part may be this very string
        before = whole.substr(0, index);
        after = whole.substr(index + 1);
    }
    return index;
}

bool CStringExt::IsNumberText() const noexcept
{
    return find_first_not_of("0123456789.") == npos && find_first_not_of('.') != npos && CountChar('.') <= 1;
}

void CStringExt::TruncateDecimals(int decimals)
{
    const size_t dot = find('.');
    if (dot != npos)
        resize(decimals > 0 ? std::min(size(), dot + 1 + decimals) : dot);
}

} // namespace ravo
