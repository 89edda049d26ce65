/*
 * Tests the small helpers beneath the trace: trimming and splitting text, reading numbers, naming
 * states, and taking apart, making and replacing paths. The text tests are tables of inputs and
 * results. The file tests work in scratch directories, and one of them moves the current directory
 * of the whole process for a while.
 */
#include "platform/paths.h"
#include "tests/support/scratch_directory.h"
#include "trace/file_path.h"
#include "trace/state_text.h"
#include "trace/text.h"

#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

TEST(Text, TrimsAndSplits)
{
    EXPECT_EQ(TrimSpaces("  a b "), "a b");
    // A text of nothing but spaces is returned unchanged, not emptied. Tabs and line breaks do not
    // count as spaces here.
    EXPECT_EQ(TrimSpaces("   "), "   ");
    EXPECT_EQ(TrimLeftSpaces(" \ta "), "\ta ");
    EXPECT_EQ(TrimRightSpaces(" a\n "), " a\n");
    EXPECT_EQ(SplitAtToken("a::b::c", "::").head, "a");
    // The rest starts one character after the head, however long the token is, so the second colon
    // stays.
    EXPECT_EQ(SplitAtToken("a::b::c", "::").rest, ":b::c");
    EXPECT_EQ(SplitAtToken("abc", ";").head, "abc");
}

TEST(Text, TellsAndParsesNumbers)
{
    // The two flags are the answers of IsIntegerStr without and with hexadecimal digits allowed,
    // which is why "abc" passes only the second. Whole numbers keep their low 32 bits: 4294967295
    // gives -1, and 0X1FFFFFFFE gives -2. Fractions are cut towards zero, and 1.e30 stops at
    // INT32_MAX.
    const struct
    {
        const char* text;
        bool decimalInteger, integer;
        int32_t asInt;
        double asDouble;
    } numbers[] = {
        {" +12 ", true, true, 12, 12},
        {"-", true, true, 0, 0},
        {"-2147483648", true, true, INT32_MIN, -2147483648.0},
        {"4294967295", true, true, -1, 4294967295.0},
        {"0x1f", false, true, 31, 31},
        {"0X1FFFFFFFE", false, true, -2, 4294967294.0},
        {"12e3", false, true, 12, 12},
        {"abc", false, true, 0, 0},
        {"2.9", false, false, 2, 2.9},
        {"-2.9", false, false, -2, -2.9},
        {"0x1.8", false, false, 0, 0},
        {"1.e30", false, false, INT32_MAX, 1e30},
    };
    for (const auto& row : numbers)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsIntegerStr(row.text, false), row.decimalInteger);
        EXPECT_EQ(IsIntegerStr(row.text, true), row.integer);
        EXPECT_EQ(ParseIntStr(row.text), row.asInt);
        EXPECT_EQ(ParseDoubleStr(row.text), row.asDouble);
    }
    // What is no number at all reads as 0 in both parsers, so callers that must tell it from a
    // real 0 need IsNumberStr.
    for (const char* text : {"", "  ", "1.5.2", "1+2", "1 2", "1\t", "1x2", "-0x1", "0x-1", "abc-?", "\xB2"})
        EXPECT_FALSE(IsNumberStr(text, true) || ParseIntStr(text) || ParseDoubleStr(text)) << text;
    EXPECT_EQ(HexStrToInt("fF"), 255);
}

TEST(Text, ParsesNumberTokens)
{
    for (const auto& [token, value] :
         {std::pair{" #x1F ", 31}, {"#xFFFFFFFF", -1}, {"#25", 25}, {"#0x10", 16}, {"-250", -250}})
        EXPECT_EQ(ParseNumberToken(token).value_or(99), value) << token;
    for (const char* token : {"", "#", "1x2", "0x10", "1.5", "#X10", "#xG"})
        EXPECT_EQ(ParseNumberToken(token).error(), -60) << token;
}

TEST(Text, NamesStates)
{
    std::string texts;
    // 0x14 is state 4 with one more bit set. The value is matched as a whole, so it has no name.
    for (const int state : {0, 1, 2, 3, 4, 8, 0x14})
        texts.append(AlStateToText(state)).append(",");
    EXPECT_EQ(texts, "Disconnected,Initial,PreOP,Bootstrap,SafeOP,OP,Unknown State,");
    texts.clear();
    // The second argument, the alarm code, appears only for -1010 and in hexadecimal. Other
    // negative states show their own number.
    for (const int state : {0, 1, 2, 3, 4, 5, 10, 14, 6, -1010, -20001})
        texts += MotionStateToText(state, 0x1A2B) + ",";
    EXPECT_EQ(texts,
              "Stop,in Accel,in Work Speed,in Decel,in Initial Speed,Waitting INP,Home Idling,Waitting,"
              "Undefined,Servo Alarm:1A2B,Ctlr Error:-20001,");
}

TEST(FilePath, TakesAPathApart)
{
    const auto pieces = [](const char* path, size_t maxLength)
    {
        std::string text;
        // A piece that is missing or longer than maxLength comes back without a value and shows as
        // "-". With a limit of 5, "trace" still fits, but "d:\logs" with 7 does not.
        for (const auto part : {GetDirPart, GetFileNamePart, GetFileTitlePart, GetFileExtPart})
            text.append(part(path, maxLength).value_or("-")).append(" ");
        return text;
    };
    EXPECT_EQ(pieces("d:\\logs\\trace.txt", 99), "d:\\logs trace.txt trace txt ");
    EXPECT_EQ(pieces("d:\\logs\\trace.txt", 5), "- - trace txt ");
    EXPECT_EQ(pieces("a.b.", 99), "- a.b. a.b - ");
    // A dot in a directory's name does not start an extension.
    EXPECT_EQ(pieces("d:\\l.d\\trace", 99), "d:\\l.d trace - - ");
    EXPECT_EQ(pieces("d:\\.profile", 99), "d: .profile - profile ");
    EXPECT_EQ(pieces("d:\\logs\\", 99), "d:\\logs - - - ");
}

TEST(FilePath, MakesAndFindsDirectories)
{
    const ScratchDirectory directory;
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(directory.Path());
    EXPECT_TRUE(std::filesystem::equivalent(platform::CurrentDirectory(), directory.Path()));
    // A bare drive and an empty path name no directory, so nothing may be made.
    MakeDirPath("c:");
    MakeDirPath("");
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path()));
    MakeDirPath("near\\by");

    // From the root of the drive, and what Windows takes for a server's name: neither is relative.
    const std::filesystem::path belowRoot = std::filesystem::path(directory / "near").relative_path();
    MakeDirPath("\\" + belowRoot.string() + "\\rooted");
    MakeDirPath("\\\\" + belowRoot.string() + "\\shared");
    EXPECT_TRUE(std::filesystem::is_directory(directory / "near/rooted"));
    // A path mistaken for a relative one would have put its first directory here, below the
    // current one.
    EXPECT_FALSE(std::filesystem::exists(*belowRoot.begin()));
    // Windows does not let a process's current directory be removed, so the test leaves it before
    // the scratch directory goes out of scope.
    std::filesystem::current_path(start);

    // Brackets are ordinary characters, and doubled or closing separators add no directory.
    MakeDirPath(directory.Path() + "\\a[1]\\\\b\\");
    EXPECT_TRUE(std::filesystem::is_directory(directory / "near/by"));
    EXPECT_TRUE(std::filesystem::is_directory(directory / "a[1]/b"));
    // The last part may be a pattern: ? finds the directory b, while z* below finds nothing.
    EXPECT_TRUE(FileExists(directory.Path() + "\\a[1]\\b") && FileExists(directory.Path() + "\\a[1]\\?"));
    EXPECT_FALSE(FileExists(directory.Path() + "\\z*") || FileExists(""));
}

TEST(FilePath, ReplacesAFileOrLeavesItAlone)
{
    const ScratchDirectory directory;
    const std::string target = directory.Path() + "\\target";
    // The first round has no target yet, the second replaces one.
    for (const char* contents : {"first", "second"})
    {
        WriteBytes(directory / "new", contents);
        EXPECT_TRUE(platform::RenameOver(directory.Path() + "\\new", target));
        EXPECT_EQ(ReadText(directory / "target"), contents);
    }
    // The second round has moved "new" away, so this rename has no source and must not harm the
    // target.
    EXPECT_FALSE(platform::RenameOver(directory / "new", target));
    EXPECT_EQ(ReadText(directory / "target"), "second");
}

} // namespace
} // namespace ravo::test
