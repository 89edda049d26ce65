// These run under Wine too, where the system's own INI functions answer, and so check the Linux reader.
#include "common/ini_ext.h"
#include "tests/support/scratch_directory.h"

#include <array>
#include <gmock/gmock.h>

namespace ravo::test
{
namespace
{

using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test gets its own directory, so no file exists until Given or a write makes one. The
// members depend on each other in the order they are declared: the path needs the directory, and
// the reader needs the path.
class Ini : public testing::Test
{
protected:
    void Given(const std::string& text) { WriteBytes(path, text); }
    // The question mark stands for a key that was not found, which keeps it apart from a key with
    // an empty value.
    std::string Value(const char* key) { return ini.ReadString("S", key, "?"); }

    ScratchDirectory directory;
    std::string path = directory / "test.ini";
    CIniExt ini{path.c_str()};
};

TEST_F(Ini, ReadsWhatWindowsReads)
{
    // Each line holds one rule. Stray comes before any section, and the header is indented, in
    // lower case and followed by words, yet must be found as S.
    Given("Stray=0\r\n"
          "  [s]  trailing words\r\n"
          "  Padded \t=\t a b  \r\n"
          ";Hidden=1\n"
          "Remark=1 ;stays\n"
          "Quoted=\" x \"\n"
          "Single='y'\n"
          "Unpaired=\"z'\n"
          "Twice=first\n"
          "TWICE=second\n"
          "Empty=\n"
          "Bare\n"
          "Signs=a=b\n"
          "[Other]\n"
          "Last=end");
    // The first of two equal keys wins. Quotes go only as a matching pair, so Unpaired keeps both
    // of its marks. A semicolon hides a line only at its start, and a line without an equals sign
    // is no key.
    const std::pair<const char*, const char*> cases[] = {
        {"pADDED", "a b"},    {" Padded ", "a b"}, {"Remark", "1 ;stays"}, {"Quoted", " x "}, {"Single", "y"},
        {"Unpaired", "\"z'"}, {"Twice", "first"},  {"Empty", ""},          {"Signs", "a=b"},  {"Hidden", "?"},
        {"Bare", "?"},        {"Stray", "?"},      {"Last", "?"}};
    for (const auto& [key, value] : cases)
        EXPECT_EQ(Value(key), value) << key;
    EXPECT_EQ(ini.ReadString("other", "last"), "end");
    // The default loses its trailing blanks but keeps the leading one.
    EXPECT_EQ(ini.ReadString("S", "Missing", " fallback  "), " fallback");
    EXPECT_TRUE(ini.KeyExists("S", "Empty"));
    EXPECT_FALSE(ini.KeyExists("S", "Last"));
}

TEST_F(Ini, PassesOverAByteOrderMark)
{
    // If the mark were taken as part of the first line, the header would not be recognised and the
    // key would have no section.
    Given("\xEF\xBB\xBF[S]\r\nKey=1\r\n");
    EXPECT_EQ(Value("Key"), "1");
}

TEST_F(Ini, AWriteKeepsTheOtherLines)
{
    // Both sections have a key Old, so a write that ignored the section would show. The last line
    // has no line end, which the append and the new section must cope with.
    Given("[S]\r\n;why\r\nOld=1\r\nGone=2\r\n[T]\r\nOld=3");
    EXPECT_TRUE(ini.WriteString("s", "OLD", "changed"));
    // A null value writes an empty one. The Windows function would delete the key instead.
    EXPECT_TRUE(ini.WriteString("S", "New", nullptr));
    EXPECT_TRUE(ini.DeleteKey("S", "gone"));
    EXPECT_TRUE(ini.AppendString("T", "Old", "4"));
    EXPECT_TRUE(ini.WriteChar("U", "Char", 'c'));

    std::string text = ReadText(path);
    // Leaves only line feeds, so the comparison does not depend on which line ends the writer
    // uses.
    std::erase(text, '\r');
    EXPECT_EQ(text, "[S]\n;why\nOld=changed\nNew=\n[T]\nOld=34\n[U]\nChar=c\n");
    EXPECT_EQ(ini.ReadChar("S", "Old", '?'), 'c');
    EXPECT_EQ(ini.ReadChar("S", "New", '?'), '?');
}

TEST_F(Ini, WithoutFileOrNamesReadsFallBackAndWritesFail)
{
    EXPECT_EQ(Value("Key"), "?");
    EXPECT_THAT(ini.ReadSectionNames(), IsEmpty());
    // Reading must not create the file.
    EXPECT_FALSE(std::filesystem::exists(path));

    // To the system a null name would mean "all of them".
    Given("[S]\nKey=1\n");
    EXPECT_EQ(ini.ReadString(nullptr, "Key", "?"), "?");
    EXPECT_EQ(ini.ReadInt("S", nullptr, -7), -7);
    EXPECT_FALSE(ini.WriteString("S", nullptr, "x"));
    EXPECT_FALSE(ini.DeleteKey("S", nullptr));
    EXPECT_FALSE(ini.DeleteSection(nullptr));
    EXPECT_FALSE(ini.CopySection(nullptr, "T", false));
    EXPECT_FALSE(ini.CopyKey("S", nullptr, "T", "Key", false));
    // None of the refused calls may have touched the file.
    EXPECT_EQ(Value("Key"), "1");

    ini.SetPathName(nullptr);
    EXPECT_EQ(ini.GetPathName(), "");
    EXPECT_EQ(Value("Key"), "?");
    EXPECT_FALSE(CIni((directory / "missing/test.ini").c_str()).WriteString("S", "Key", "1"));
}

TEST_F(Ini, ReadsValuesAndSectionsOfAnyLength)
{
    // The lengths surround 512 for the value alone and for the whole line: 507 characters plus the
    // four of "Key=" are 511, and 512 with the terminating null. A reader with a fixed buffer
    // would cut one of them short.
    for (const size_t length : {505, 506, 507, 510, 511, 512, 513, 5000})
    {
        const std::string value(length, 'v');
        ASSERT_TRUE(ini.WriteString("S", "Key", value.c_str()));
        EXPECT_EQ(Value("Key"), value);
        EXPECT_THAT(ini.ReadSectionLines("S"), ElementsAre("Key=" + value));
    }
    std::array<char, 4> buffer{};
    // The buffer of four takes three characters and the null. The result counts what was copied,
    // whereas GetPathName with an empty buffer gives the full length.
    EXPECT_EQ(ini.ReadString("S", "Key", buffer, nullptr), 3u);
    EXPECT_STREQ(buffer.data(), "vvv");
    EXPECT_EQ(ini.GetPathName({}), path.size());
}

TEST_F(Ini, SplitsAndJoinsLists)
{
    Given("[S]\nList=a, b\t,,c\n");
    // By default, blanks around the entries are trimmed and empty entries dropped. The last
    // argument turns off only the trimming: the empty entry is still missing in the next check.
    EXPECT_THAT(ini.ReadList("S", "List"), ElementsAre("a", "b", "c"));
    EXPECT_THAT(ini.ReadList("S", "List", ",", false), ElementsAre("a", " b\t", "c"));
    // The separator is matched as a whole and not as a set of characters, so the single comma
    // stays inside the first entry.
    EXPECT_THAT(ini.ReadList("S", "List", ",,"), ElementsAre("a, b", "c"));
    EXPECT_THAT(ini.ReadList("S", "List", ""), ElementsAre("a, b\t,,c"));

    std::array<char, 16> list{};
    // An empty buffer asks for the size: three letters, each with its null, make 6. The further
    // null that closes the list is not counted.
    EXPECT_EQ(ini.ReadList("S", "List", {}, ",", true), 6u);
    EXPECT_EQ(ini.ReadList("S", "List", list, ",", true), 6u);
    EXPECT_EQ(CIniExt::GetListItem(list, 0), "a");
    EXPECT_EQ(CIniExt::GetListItem(list, 2), "c");
    EXPECT_FALSE(CIniExt::GetListItem(list, 3));
    EXPECT_EQ(ini.ReadList("S", "Missing", list, ",", true), 0u);
    // A missing key must also clear the buffer, or the entries of the previous list would still be
    // found.
    EXPECT_FALSE(CIniExt::GetListItem(list, 0));

    EXPECT_TRUE(ini.WriteList("S", "All", {"x", "y", "z"}, -1, ""));
    EXPECT_TRUE(ini.WriteList("S", "Two", {"x", "y", "z"}, 2, "|"));
    EXPECT_EQ(Value("All") + ' ' + Value("Two"), "x,y,z x|y");
}

TEST(IniList, AnEntryThatDoesNotFitIsDroppedWhole)
{
    // Each entry takes its length plus a null, and one more null closes the list. Size 9 holds 3 +
    // 5 + 1 and loses only the last entry; at size 8 "long" no longer fits, but the shorter "e"
    // after it is still taken. Size 11 holds them all.
    const std::pair<size_t, std::string_view> cases[] = {{1, "\0"sv},           {3, "e\0\0"sv},
                                                         {4, "ab\0\0"sv},       {8, "ab\0e\0\0"sv},
                                                         {9, "ab\0long\0\0"sv}, {11, "ab\0long\0e\0\0"sv}};
    for (const auto& [size, expected] : cases)
    {
        // The filler shows that the closing nulls are really written and were not just there
        // before.
        std::vector<char> list(size, '#');
        EXPECT_EQ(CIni::SplitToList("ab,long,e", list, nullptr, true), expected.size() - 1);
        EXPECT_EQ(std::string_view(list.data(), expected.size()), expected);
    }
    std::array<char, 5> list{};
    EXPECT_EQ(CIni::SplitToList("a,b", list, "", true), 3u);
    EXPECT_EQ(CIni::SplitToList("a,bc", list, "", true), 0u);
}

TEST_F(Ini, WritesAndReadsIntegersInEveryBase)
{
    // In base 16 a negative number is written as its 32-bit pattern. Base 7 is treated like base
    // 10 in both directions. INT32_MIN is there because its magnitude does not fit an int32_t.
    const std::tuple<int32_t, int, const char*> cases[] = {{5, 2, "101"},
                                                           {0, 2, "0"},
                                                           {64, 8, "100"},
                                                           {0xBEEF, 16, "BEEF"},
                                                           {-1, 16, "FFFFFFFF"},
                                                           {-12, 10, "-12"},
                                                           {INT32_MIN, 10, "-2147483648"},
                                                           {-12, 7, "-12"}};
    for (const auto& [value, base, text] : cases)
    {
        EXPECT_TRUE(ini.WriteInt("S", "N", value, base));
        EXPECT_EQ(Value("N"), text);
        EXPECT_EQ(ini.ReadInt("S", "N", 99, base), value);
    }
    // Builds on the last case above, which left -12 in N. A missing key counts as 0, so New
    // becomes the added amount, which lies above the signed range.
    EXPECT_TRUE(ini.AddToInt("S", "N", 2));
    EXPECT_TRUE(ini.AddToUInt("S", "New", 4000000000));
    EXPECT_EQ(Value("N") + ' ' + Value("New"), "-10 4000000000");
    EXPECT_TRUE(ini.WriteString("S", "N", "4294967297"));
    // The text is 2^32 + 1. Reading must stop at the largest value and not wrap round to 1.
    EXPECT_EQ(ini.ReadUInt("S", "N", 0), UINT32_MAX);
}

TEST_F(Ini, WritesAndReadsDoublesAndFlags)
{
    Given("[S]\nA=TRUE\nB=Yes\nC=-2\nD=0\nE=on\nF=\nPlus=+1.5e1mm\n");
    std::string flags;
    for (const char* key : {"A", "B", "C", "D", "E", "F"})
        flags += ini.ReadBool("S", key, true) ? '1' : '0';
    // The true default shows only for F, whose value is empty. "on" is not a word for true and
    // reads as false, and any number but zero is true.
    EXPECT_EQ(flags, "111001");
    // A missing flag counts as false, so toggling it writes 1.
    EXPECT_TRUE(ini.ToggleBool("S", "A") && ini.ToggleBool("S", "New"));
    EXPECT_EQ(Value("A") + Value("New"), "01");

    // Reading stops at the first character that is not part of the number.
    EXPECT_EQ(ini.ReadDouble("S", "Plus", 0), 15);
    EXPECT_EQ(ini.ReadDouble("S", "F", 2.5), 2.5);
    EXPECT_TRUE(ini.WriteDouble("S", "X", -1.25));
    EXPECT_EQ(Value("X"), "-1.250000");
    // The sum is -1.124, which is written with two decimals.
    EXPECT_TRUE(ini.AddToDouble("S", "X", 0.126, 2));
    EXPECT_EQ(Value("X"), "-1.12");
    // Doubles are written without an exponent, so this one takes 309 digits before the point, and
    // all of them must survive the way there and back.
    EXPECT_TRUE(ini.WriteDouble("S", "X", -1.7e308));
    EXPECT_EQ(ini.ReadDouble("S", "X", 0), -1.7e308);
}

TEST_F(Ini, KeepsBytesAsHexadecimalPairs)
{
    EXPECT_TRUE(ini.WriteHexBlock("S", "B", std::array<uint8_t, 2>{0x0A, 0xFF}));
    EXPECT_TRUE(ini.AppendHexBlock("S", "B", std::array<uint8_t, 2>{0x00, 0x7E}));
    EXPECT_EQ(Value("B"), "0AFF007E");

    std::array<uint8_t, 2> bytes{};
    // The last argument is the first byte to read, counted in bytes and not in digits: from 1,
    // three of the four are left. A start at the end gives 0.
    EXPECT_EQ(ini.ReadHexBlock("S", "B", {}, 1), 3u);
    EXPECT_EQ(ini.ReadHexBlock("S", "B", bytes, 1), 2u);
    EXPECT_THAT(bytes, ElementsAre(0xFF, 0x00));
    EXPECT_EQ(ini.ReadHexBlock("S", "B", bytes, 3), 1u);
    EXPECT_EQ(ini.ReadHexBlock("S", "B", bytes, 4), 0u);
    EXPECT_TRUE(ini.AppendString("S", "B", "0G"));
    // One bad pair spoils the whole block: nothing is read, though the first four bytes are well
    // formed.
    EXPECT_EQ(ini.ReadHexBlock("S", "B", bytes), 0u);

    EXPECT_TRUE(ini.WritePoint("S", "P", {1, -2}) && ini.WriteRect("S", "R", {1, 2, 3, 4}));
    // The two 32-bit numbers are stored with the low byte first: 1 becomes 01000000, and -2, which
    // is FFFFFFFE, becomes FEFFFFFF.
    EXPECT_EQ(Value("P"), "01000000FEFFFFFF");
    EXPECT_EQ(ini.ReadPoint("S", "P", {}), (IniPoint{1, -2}));
    EXPECT_EQ(ini.ReadRect("S", "R", {}), (IniRect{1, 2, 3, 4}));
    // A point fills 8 bytes and a rectangle needs 16, so the default is returned whole and not
    // mixed with the bytes that are there.
    EXPECT_EQ(ini.ReadRect("S", "P", {9, 9, 9, 9}), (IniRect{9, 9, 9, 9}));
}

TEST_F(Ini, ListsCopiesAndMovesSections)
{
    Given("[S]\n a = 1 \n;note\n\nbb=\"2\"\n[T]\nold=3\n");
    EXPECT_THAT(ini.ReadSectionLines("s"), ElementsAre("a=1", "bb=\"2\""));
    EXPECT_THAT(ini.ReadKeyNames("S"), ElementsAre("a", "bb"));
    std::array<char, 5> list{};
    // "a=1" and its null take 4, the second line with its quotes and null 7.
    EXPECT_EQ(ini.ReadSectionLines("S", {}), 11u);
    // Both names would need 2 + 3 and the closing null, one more than the buffer has, so only "a"
    // is kept. The two section names fit exactly.
    EXPECT_EQ(ini.ReadKeyNames("S", list), 2u);
    EXPECT_EQ(ini.ReadSectionNames(list), 4u);
    EXPECT_EQ(std::string_view(list.data(), list.size()), "S\0T\0\0"sv);

    // Names that differ only in case or outer blanks mean the same section. Moving it onto itself
    // must be refused, since removing the source would remove the result too.
    EXPECT_FALSE(ini.MoveSection("S", "s", false));
    EXPECT_FALSE(ini.MoveSection("S", " S ", false));
    EXPECT_FALSE(ini.MoveSection("Missing", "T", false));
    // With true as the last argument an existing target is left alone and the call fails; with
    // false it is replaced, and the old lines do not remain.
    EXPECT_FALSE(ini.MoveSection("S", "t", true));
    EXPECT_THAT(ini.ReadSectionLines("T"), ElementsAre("old=3"));

    EXPECT_TRUE(ini.CopySection("S", "T", false));
    EXPECT_TRUE(ini.MoveSection("S", "U", true));
    EXPECT_THAT(ini.ReadSectionNames(), ElementsAre("T", "U"));
    // Lines are copied raw with their quotes, which are taken off only when a value is read.
    EXPECT_THAT(ini.ReadSectionLines("T"), ElementsAre("a=1", "bb=\"2\""));
    EXPECT_EQ(ini.ReadString("U", "bb"), "2");
}

TEST_F(Ini, CopiesAndMovesKeys)
{
    Given("[S]\na=1\nb=2\n");
    EXPECT_FALSE(ini.MoveKey("S", "a", "s", "A", false));
    // A missing source must fail before the target is touched, or b would lose its value.
    EXPECT_FALSE(ini.MoveKey("S", "missing", "S", "b", false));
    EXPECT_FALSE(ini.MoveKey("S", "a", "S", "b", true));
    EXPECT_THAT(ini.ReadSectionLines("S"), ElementsAre("a=1", "b=2"));
    EXPECT_TRUE(ini.CopyKey("S", "a", "S", "b", false));
    EXPECT_TRUE(ini.MoveKey("S", "a", "T", "a", true));
    EXPECT_THAT(ini.ReadSectionLines("S"), ElementsAre("b=1"));
    EXPECT_THAT(ini.ReadSectionLines("T"), ElementsAre("a=1"));
}

TEST_F(Ini, ScansSectionsAndTheirLines)
{
    // No file exists yet, so opening fails, and each scanning call must then find nothing.
    EXPECT_FALSE(ini.OpenFile() || ini.FindSection("A") || ini.ReadNextSectionName() ||
                 ini.ReadNextKeyLine());

    // The line with b has no line end, so "[Long]" follows on the same line. After 2 + 2045 = 2047
    // characters the rest of that line is dropped and not taken for a new line, so Long is no
    // section.
    Given("[broken\n\n[ A ]\r\n a=1 ;note\r\n;only a note\n\nb=" + std::string(2045, 'x') +
          "[Long]\n[B] ;note\nc=3");
    ASSERT_TRUE(ini.OpenFile());
    // Unlike the reads by key, this search heeds case. A failed search must not keep the next one
    // from finding a section further up.
    EXPECT_FALSE(ini.FindSection("a"));
    EXPECT_FALSE(ini.FindSection("Long"));
    ASSERT_TRUE(ini.FindSection("A "));
    EXPECT_EQ(ini.ReadNextKeyLine(), "a=1");
    EXPECT_EQ(ini.ReadNextKeyLine(), "b=" + std::string(2045, 'x'));
    // Meeting the next header ends the section but must not use the header up, as the name is
    // still read from it afterwards.
    EXPECT_FALSE(ini.ReadNextKeyLine());
    EXPECT_EQ(ini.ReadNextSectionName(1), "B");
    EXPECT_EQ(ini.ReadNextKeyLine(), "c=3");
    EXPECT_FALSE(ini.ReadNextKeyLine() || ini.ReadNextSectionName());
    ini.CloseFile();
    EXPECT_FALSE(ini.IsFileOpen());
}

TEST(StringExt, FindsAndTakesPieces)
{
    const CStringExt text = "a=b=cd";
    EXPECT_EQ(text.SubstrFrom(2) + ' ' + text.SubstrFrom(2, 3) + ' ' + text.SubstrFrom(6), "b=cd b=c ");
    // SubstrTo counts back from a position that is itself included: two characters ending at 4 are
    // "=c". A length that reaches past the start is cut, as in "a=".
    EXPECT_EQ(text.SubstrTo(2) + ' ' + text.SubstrTo(4, 2) + ' ' + text.SubstrTo(1, 9), "a=b =c a=");
    EXPECT_EQ(text.FindChar('=', 2), 3);
    EXPECT_EQ(text.FindChar('=', 2, CStringExt::Search::Backward), 1);
    EXPECT_EQ(text.FindChar('=', -1), -1);
    EXPECT_EQ(text.CountChar('=', 2), 1);

    std::string before, after;
    EXPECT_EQ(text.SplitAtChar('=', before, after), 1);
    EXPECT_EQ(before + ' ' + after, "a b=cd");
    EXPECT_EQ(text.SplitAtChar('=', before, after, CStringExt::Search::Backward), 3);
    // A failed split leaves both outputs alone, so they still hold the result of the backward
    // split.
    EXPECT_EQ(text.SplitAtChar('#', before, after), -1);
    EXPECT_EQ(before + ' ' + after, "a=b cd");
}

TEST(StringExt, EditsInPlace)
{
    CStringExt text;
    text.AssignText("\t x1 2. 34 5\r\n");
    text.TrimBoth();
    // Blanks are removed only from position 3 on, so the one at 2 stays. DeleteChars then takes
    // "x1" and that blank off together.
    EXPECT_EQ(text.RemoveSpaces(3), 2);
    EXPECT_EQ(text, "x1 2.345");
    EXPECT_FALSE(text.IsNumberText());
    text.DeleteChars(0, 3);
    EXPECT_TRUE(text.IsNumberText());
    // Each step works on the result of the one before. 2.345 becomes 2.34, cut and not rounded; 0
    // decimals remove the point too, and asking for 1 afterwards adds nothing back.
    for (const auto& [decimals, expected] : {std::pair{5, "2.345"}, {2, "2.34"}, {0, "2"}, {1, "2"}})
    {
        text.TruncateDecimals(decimals);
        EXPECT_EQ(text, expected);
    }
    // A number text has digits and at most one point; a sign is not accepted.
    for (const char* other : {"", ".", "1.2.3", "-1"})
    {
        text.AssignString(other);
        EXPECT_FALSE(text.IsNumberText()) << other;
    }
}

} // namespace
} // namespace ravo::test
