#include "slave/intel_hex.h"

#include <gtest/gtest.h>

#include <map>

namespace ravo::test
{
namespace
{

using ByteMap = std::map<size_t, int>;

ByteMap Covered(const EepromImage& image)
{
    ByteMap bytes;
    for (size_t address = 0; address < image.Contents().size(); ++address)
    {
        if (image.Covers(address))
            bytes[address] = image.Contents()[address];
    }
    return bytes;
}

TEST(IntelHex, WritesRecordsOf32BytesWithCrLf)
{
    std::vector<uint8_t> image(34, 0x01);
    image[33] = 0xAB;
    EXPECT_EQ(FormatIntelHex(image),
              ":200000000101010101010101010101010101010101010101010101010101010101010101C0\r\n"
              ":0200200001AB32\r\n"
              ":00000001FF\r\n");
}

TEST(IntelHex, ReadsEveryDataRecord)
{
    const ByteMap two{{0x102, 0xAB}, {0x103, 0xCD}};
    const struct
    {
        const char* name;
        std::string text;
        ByteMap bytes;
    } cases[] = {
        {"CR LF", ":02010200ABCD83\r\n:00000001FF\r\n", two},
        {"LF and small letters", ":02010200abcd83\n:00000001ff\n", two},
        {"no last line feed", ":02010200ABCD83", two},
        {"DOS end of file", ":02010200ABCD83\r\n\x1A", two},
        {"behind the end record", ":00000001FF\n:02010200ABCD83\n", two},
        {"extended address 0, start address",
         ":020000040000FA\n:020000020000FC\n:0400000500001234B1\n:02010200ABCD83\n", two},
        {"descending, with a gap", ":0101000011ED\n:0100010022DC\n", {{0x001, 0x22}, {0x100, 0x11}}},
        {"no data", ":00100000F0\n:00000001FF\n", {}},
    };
    for (const auto& c : cases)
    {
        const auto parsed = ParseIntelHex(c.text);
        ASSERT_TRUE(std::holds_alternative<EepromImage>(parsed)) << c.name;
        const auto& image = std::get<EepromImage>(parsed);
        EXPECT_EQ(Covered(image), c.bytes) << c.name;
        EXPECT_EQ(image.Contents().size(), c.bytes.empty() ? 0 : c.bytes.rbegin()->first + 1) << c.name;
    }
}

TEST(IntelHex, RefusesWhatItCannotPlaceWithCertainty)
{
    const std::pair<std::string, HexFault> cases[] = {
        {"", HexFault::Format},
        {":00000001F", HexFault::Format},
        {";02010200ABCD83", HexFault::Format},
        {":0G010200ABCD83", HexFault::Format},
        {":02-10200ABCD83", HexFault::Format},
        {":020000040001F9", HexFault::Format},
        {":020000021000EC", HexFault::Format},
        {":02000004zz00FA", HexFault::Format},
        {":02010200ABCD84", HexFault::Checksum},
        {":02010200ABCD", HexFault::Checksum},
        {":02010200A CD83", HexFault::Checksum},
        {":FF010200ABCD83", HexFault::Checksum},
        {":80000000" + std::string(256, '0') + "80", HexFault::Checksum}, // longer than a line may be
    };
    for (const auto& [line, fault] : cases)
    {
        const auto parsed = ParseIntelHex(":0100000011EE\n" + line + "\n:00000001FF\n");
        ASSERT_TRUE(std::holds_alternative<HexFault>(parsed)) << line;
        EXPECT_EQ(std::get<HexFault>(parsed), fault) << line;
    }
}

} // namespace
} // namespace ravo::test
