// CIni: numbers, flags and bytes. A file must mean the same to every process, so the locale plays no part.
#include "common/ini.h"

#include "platform/private_profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace ravo
{
namespace
{

constexpr int kDefaultDecimals = 6;
constexpr std::string_view kDigits = "0123456789ABCDEF";

static_assert(sizeof(IniPoint) == 8 && sizeof(IniRect) == 16);

int KnownBase(int base)
{
    return base == 2 || base == 8 || base == 16 ? base : 10;
}

// As strtoul does where a long has 32 bits: a minus sign wraps, and too many digits give the largest value.
uint32_t ToUnsigned(const std::string& text, int base)
{
    constexpr long long kLargest = std::numeric_limits<uint32_t>::max();
    const long long value = std::strtoll(text.c_str(), nullptr, KnownBase(base));
    return static_cast<uint32_t>(value < -kLargest || value > kLargest ? kLargest : value);
}

std::string ToDigits(uint32_t value, uint32_t base)
{
    std::string text;
    do
    {
        text.insert(text.begin(), kDigits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::string ToHexPairs(ConstBytes block)
{
    std::string text;
    for (const uint8_t byte : block)
        text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    return text;
}

template <class Record>
Record ReadRecord(const CIni& ini, const char* section, const char* key, const Record& fallback)
{
    Record record{};
    return ini.ReadHexBlock(section, key, BytesOf(record)) == sizeof record ? record : fallback;
}

} // namespace

int32_t CIni::ReadInt(const char* section, const char* key, int32_t fallback, int base) const
{
    return static_cast<int32_t>(ReadUInt(section, key, static_cast<uint32_t>(fallback), base));
}

uint32_t CIni::ReadUInt(const char* section, const char* key, uint32_t fallback, int base) const
{
    const std::string text = ReadString(section, key);
    return text.empty() ? fallback : ToUnsigned(text, base);
}

double CIni::ReadDouble(const char* section, const char* key, double fallback) const
{
    const std::string text = ReadString(section, key);
    if (text.empty())
        return fallback;
    double value = 0;
    std::from_chars(text.data() + (text.front() == '+' ? 1 : 0), text.data() + text.size(), value);
    return value;
}

bool CIni::WriteInt(const char* section, const char* key, int32_t value, int base) const
{
    if (KnownBase(base) == 10)
        return WriteString(section, key, std::to_string(value).c_str());
    return WriteUInt(section, key, static_cast<uint32_t>(value), base);
}

bool CIni::WriteUInt(const char* section, const char* key, uint32_t value, int base) const
{
    return WriteString(section, key, ToDigits(value, KnownBase(base)).c_str());
}

bool CIni::WriteDouble(const char* section, const char* key, double value, int precision) const
{
    constexpr size_t kWidestWholePart = std::numeric_limits<double>::max_exponent10 + sizeof "-0.";
    const int decimals = precision > 0 ? precision : kDefaultDecimals;
    std::string text(kWidestWholePart + decimals, '\0');
    std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return WriteString(section, key, text.c_str());
}

bool CIni::AddToInt(const char* section, const char* key, int32_t amount, int base) const
{
    const uint32_t sum = ReadUInt(section, key, 0, base) + static_cast<uint32_t>(amount);
    return WriteInt(section, key, static_cast<int32_t>(sum), base);
}

bool CIni::AddToUInt(const char* section, const char* key, uint32_t amount, int base) const
{
    return WriteUInt(section, key, ReadUInt(section, key, 0, base) + amount, base);
}

bool CIni::AddToDouble(const char* section, const char* key, double amount, int precision) const
{
    return WriteDouble(section, key, ReadDouble(section, key, 0) + amount, precision);
}

bool CIni::ReadBool(const char* section, const char* key, bool fallback) const
{
    const std::string text = ReadString(section, key);
    if (text.empty())
        return fallback;
    return platform::IsSameProfileName(text, "true") || platform::IsSameProfileName(text, "yes") ||
           ToUnsigned(text, 10) != 0;
}

bool CIni::WriteBool(const char* section, const char* key, bool value) const
{
    return WriteInt(section, key, value ? 1 : 0);
}

bool CIni::ToggleBool(const char* section, const char* key) const
{
    return WriteBool(section, key, !ReadBool(section, key, false));
}

char CIni::ReadChar(const char* section, const char* key, char fallback) const
{
    const std::string text = ReadString(section, key);
    return text.empty() ? fallback : text.front();
}

bool CIni::WriteChar(const char* section, const char* key, char value) const
{
    return WriteString(section, key, std::array{value, '\0'}.data());
}

size_t CIni::ReadHexBlock(const char* section, const char* key, Bytes buffer, size_t offset) const
{
    const std::string text = ReadString(section, key);
    const size_t total = text.size() / 2;
    if (offset >= total || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return 0;
    if (buffer.empty())
        return total - offset;

    const size_t count = std::min(buffer.size(), total - offset);
    for (size_t i = 0; i < count; ++i)
    {
        const char* pair = &text[2 * (offset + i)];
        std::from_chars(pair, pair + 2, buffer[i], 16);
    }
    return count;
}

bool CIni::WriteHexBlock(const char* section, const char* key, ConstBytes block) const
{
    return WriteString(section, key, ToHexPairs(block).c_str());
}

bool CIni::AppendHexBlock(const char* section, const char* key, ConstBytes block) const
{
    return AppendString(section, key, ToHexPairs(block).c_str());
}

IniPoint CIni::ReadPoint(const char* section, const char* key, IniPoint fallback) const
{
    return ReadRecord(*this, section, key, fallback);
}

IniRect CIni::ReadRect(const char* section, const char* key, IniRect fallback) const
{
    return ReadRecord(*this, section, key, fallback);
}

bool CIni::WritePoint(const char* section, const char* key, IniPoint point) const
{
    return WriteHexBlock(section, key, BytesOf(point));
}

bool CIni::WriteRect(const char* section, const char* key, IniRect rect) const
{
    return WriteHexBlock(section, key, BytesOf(rect));
}

} // namespace ravo
