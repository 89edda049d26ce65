#include "slave/intel_hex.h"

#include <array>
#include <charconv>
#include <numeric>
#include <optional>

namespace ravo
{
namespace
{

// A record is a colon and then these bytes, as two digits each: count, address (high, low), type, the data,
// and a checksum that makes their sum 0.
constexpr size_t kHeadBytes = 4;
constexpr size_t kShortestLine = 1 + 2 * (kHeadBytes + 1);
constexpr size_t kLongestLine = 255;
constexpr size_t kBytesPerRecord = 32;

constexpr uint8_t kRecordData = 0;
constexpr uint8_t kRecordEnd = 1;
constexpr uint8_t kRecordSegmentAddress = 2;
constexpr uint8_t kRecordLinearAddress = 4;

constexpr char kDosEndOfFile = '\x1A';

uint8_t Sum(ConstBytes bytes)
{
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0U));
}

// Fills `bytes` from pairs of digits. False when they run out.
bool ScanBytes(std::string_view digits, Bytes bytes)
{
    if (digits.size() < 2 * bytes.size())
        return false;
    const char* next = digits.data();
    for (uint8_t& byte : bytes)
    {
        if (std::from_chars(next, next + 2, byte, 16).ptr != next + 2)
            return false;
        next += 2;
    }
    return true;
}

// What goes beyond the longest line is the next line.
std::string_view TakeLine(std::string_view& text)
{
    std::string_view line = text.substr(0, text.substr(0, kLongestLine + 2).find('\n'));
    const size_t withLineEnd = std::min(line.size() + 1, text.size());
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    text.remove_prefix(line.size() > kLongestLine ? kLongestLine : withLineEnd);
    return line.substr(0, kLongestLine);
}

std::optional<HexFault> TakeRecord(std::string_view line, EepromImage& image)
{
    std::array<uint8_t, kHeadBytes + UINT8_MAX + 1> buffer{};
    if (line.size() < kShortestLine || line.front() != ':' ||
        !ScanBytes(line.substr(1), Bytes(buffer).first(kHeadBytes)))
        return HexFault::Format;

    const uint8_t count = buffer[0];
    const size_t address = buffer[1] << 8 | buffer[2];
    const uint8_t type = buffer[3];
    const Bytes record = Bytes(buffer).first(kHeadBytes + count + 1);
    const ConstBytes data = record.subspan(kHeadBytes, count);
    const bool complete = ScanBytes(line.substr(1), record);

    if (type == kRecordData)
    {
        if (!complete || Sum(record) != 0)
            return HexFault::Checksum;
        image.Put(address, data);
    }
    else if (type == kRecordSegmentAddress || type == kRecordLinearAddress)
    {
        // Ignoring it would put the data that follows in the wrong place.
        if (!complete || std::any_of(data.begin(), data.end(), [](uint8_t byte) { return byte != 0; }))
            return HexFault::Format;
    }
    return std::nullopt;
}

void AppendRecord(std::string& text, size_t address, uint8_t type, ConstBytes data)
{
    const auto appendByte = [&](uint8_t byte)
    {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    };
    const std::array<uint8_t, kHeadBytes> head{static_cast<uint8_t>(data.size()),
                                               static_cast<uint8_t>(address >> 8),
                                               static_cast<uint8_t>(address), type};
    text += ':';
    std::for_each(head.begin(), head.end(), appendByte);
    std::for_each(data.begin(), data.end(), appendByte);
    appendByte(static_cast<uint8_t>(-(Sum(head) + Sum(data))));
    text += "\r\n";
}

} // namespace

std::variant<EepromImage, HexFault> ParseIntelHex(std::string_view text)
{
    if (text.ends_with(kDosEndOfFile))
        text.remove_suffix(1);

    EepromImage image;
    while (!text.empty())
    {
        if (const auto fault = TakeRecord(TakeLine(text), image))
            return *fault;
    }
    return image;
}

std::string FormatIntelHex(ConstBytes image)
{
    std::string text;
    for (size_t address = 0; address < image.size(); address += kBytesPerRecord)
        AppendRecord(text, address, kRecordData, Slice(image, address, kBytesPerRecord));
    AppendRecord(text, 0, kRecordEnd, {});
    return text;
}

} // namespace ravo
