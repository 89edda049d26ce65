/*
 * Tests the trace log from the formatting of one line up to the exported functions that trace
 * themselves. Most tests load settings through the fixture, make calls, and compare the text taken
 * from the log with the time and number masked. Taking the log also empties it, so each look shows
 * only what was written since the last. The settings live in one global state, which is why the
 * tests load a configuration before they rely on a level or a list.
 */
#include "platform/thread.h"
#include "tests/trace/trace_fixture.h"
#include "trace/traced_call.h"

#include <ctime>
#include <sstream>

namespace ravo::test
{
namespace
{

using testing::EndsWith;
using testing::HasSubstr;
using Trace = TraceFixture;

// The masked start of a line. Its 27 characters count towards the lengths at which lines are cut.
const std::string kStamp = "[##:##:##:###] <#########> ";

std::string Formatted(const char* format, TraceArgs args)
{
    TraceLine line;
    line.Add(format, args);
    return line.Text();
}

// Goes through an integer, because a stream prints pointers differently on each platform. Null
// gives "0x0", and there are no leading zeros.
std::string Address(const void* pointer)
{
    std::ostringstream text;
    text << "0x" << std::hex << reinterpret_cast<uintptr_t>(pointer);
    return text.str();
}

std::string Today()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d", std::localtime(&now));
    // Skips the century: 20200131 becomes 200131.
    return &text[2];
}

TEST(TraceFormat, ShowsEachArgumentByItsOwnType)
{
    // The letter decides how the bits are read: the unsigned 0xFFFFFFFF shows as -1 under %d, and
    // -1 as 4294967295 under %u.
    EXPECT_EQ(Formatted("%d %d %d %d %u", {uint32_t{0xFFFFFFFF}, int8_t{-3}, uint8_t{200}, true, -1}),
              "-1 -3 200 1 4294967295");
    // A narrow negative number is widened with its sign, so an int16_t of -2 shows as fffffffe and
    // not as fffe.
    EXPECT_EQ(Formatted("%x %02x %04X %d %lld",
                        {int16_t{-2}, uint8_t{7}, 0xABu, TraceLevel::Getter, -(int64_t{1} << 40)}),
              "fffffffe 07 00AB 3 -1099511627776");
    // The argument's type wins over the letter: %g prints the integer -7 and %d prints 2.5 with
    // its fraction.
    EXPECT_EQ(Formatted("%g %.2f %g %d 100%% %c", {0.1f, 2.345678, -7, 2.5, 'z'}), "0.1 2.35 -7 2.5 100% z");
    // Text from an argument is not read as a format again. Directives without an argument left,
    // and a lone % at the end, stay as they are written.
    EXPECT_EQ(Formatted("%s %s %d %", {"%n%s", static_cast<const char*>(nullptr)}), "%n%s (null) %d %");
    EXPECT_EQ(Formatted("%s %n", {5, 6}), "5 6");

    // Not readable, and not the same in its low half alone.
    const auto* wild = reinterpret_cast<const char*>(UINTPTR_MAX - 0xF);
    // A pointer under a number's letter shows its address, so the text behind it must not be
    // touched. Reading this one would crash.
    EXPECT_EQ(Formatted("0x%x %d", {wild, static_cast<const void*>(wild)}),
              Address(wild) + ' ' + std::to_string(UINTPTR_MAX - 0xF));
}

TEST_F(Trace, ACallWritesItsEntryParametersAndExit)
{
    Load("LogLevel=4");
    int32_t err = 1;
    {
        TracedCall call(TraceLevel::Frequent, "ecSample", &err);
        call.Enter("ecSample (%d, %g): ", 5, 0.5);
        // The first format takes the count and the first byte, the second each further byte. The
        // closing brace is added by the dump.
        call.Dump(std::array<uint8_t, 3>{1, 0xAB, 0}, "[in] Data[%d] = {%02x", " %02x", 3);
        // Complete passes its first argument through as the result and stores the second in err,
        // which starts at 1 to show that it is written.
        EXPECT_EQ(call.Complete(2.5, -100), 2.5);
    }
    // With LogLevel=4 only levels 1 to 4 are written, so of these three lines just the last
    // appears, and without a stamp.
    DbgLog_Printf(0, "never");
    DbgLog_Printf(5, "too fine");
    DbgLog_Printf(4, "free %d\n", {1});
    EXPECT_EQ(err, -100);
    EXPECT_EQ(TakeLines(), kStamp +
                               "<ENTER> ecSample (5, 0.5): \n   <#########>  [in] Data[3] = {01 ab 00}\n" +
                               kStamp + "<EXIT > ecSample(): Ret=2.5, Err=-100\nfree 1\n");
}

TEST_F(Trace, LevelListsAndErrorRuleChooseTheCalls)
{
    // When the text of a call reaches the log: while the call is still open, or only once its end
    // brings an error.
    enum Written
    {
        Never,
        AtOnce,
        AtTheEnd
    };
    // A call within LogLevel is written at once unless Exclude names it. A finer call is written
    // at once if Include names it, even when Exclude does too. Otherwise it is kept until its end
    // and written if its error is not 0 and ErrLogType covers its level: 1 and 3 cover level 2 but
    // not 3, while 2 covers 3 and 4 also. Exclude stops this late writing as well. List names must
    // match whole and in case, and a note after a list becomes part of its last name.
    const struct
    {
        const char* settings;
        int level;
        int32_t error;
        Written expected;
    } cases[] = {
        {"LogLevel=0\nErrLogType=2\nInclude=ecCall", 2, -60, Never},
        {"LogLevel=2", 2, 0, AtOnce},
        {"LogLevel=2\nErrLogType=2", 2, -60, AtOnce},
        {"LogLevel=2\nErrLogType=2", 3, 0, Never},
        {"LogLevel=2\nErrLogType=1", 3, -60, Never},
        {"LogLevel=2\nErrLogType=3", 3, -60, Never},
        {"LogLevel=2\nErrLogType=2", 4, -60, AtTheEnd},
        {"LogLevel=1\nErrLogType=0", 2, -60, Never},
        {"LogLevel=1\nErrLogType=1", 2, -60, AtTheEnd},
        {"LogLevel=1\nErrLogType=3", 2, 1, AtTheEnd},
        {"LogLevel=1\nInclude=other, \tecCall ,last", 4, 0, AtOnce},
        {"LogLevel=1\nInclude=ECCALL,ecCal,ecCallX,ecCall ;note", 4, 0, Never},
        {"LogLevel=4\nErrLogType=2\nExclude=other,ecCall", 2, -60, Never},
        {"LogLevel=1\nErrLogType=2\nExclude=ecCall", 2, -60, Never},
        {"LogLevel=2\nInclude=ecCall\nExclude=ecCall", 2, 0, Never},
        {"LogLevel=2\nInclude=ecCall\nExclude=ecCall", 3, 0, AtOnce},
        {"LogLevel=4\nLogType=3", 2, 0, Never},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.settings) + ", level " + std::to_string(row.level));
        Load(row.settings);
        // The same steps run for unwanted calls, so appending and ending must accept whatever
        // BeginCall returns for those.
        DbgLogCall* call = DbgLog_BeginCall(row.level, "ecCall");
        DbgLog_Append(call, "one ");
        DbgLog_Append(call, "two");
        EXPECT_EQ(TakeLog(), row.expected == AtOnce ? "one two" : "");
        DbgLog_EndCall(call, row.error);
        // Text written at once must not come a second time at the end, hence the empty string for
        // every case but AtTheEnd.
        EXPECT_EQ(TakeLog(), row.expected == AtTheEnd ? "one two" : "");
    }
}

TEST_F(Trace, LongLinesAndLongRecordsAreCut)
{
    const std::string filler(600, 'x');
    // Level 1 is within LogLevel and goes out line by line. Level 2 is kept as one record, which
    // the error -1 releases, so a second limit applies to it.
    for (const int level : {1, 2})
    {
        Load("LogLevel=1\nErrLogType=1");
        DbgLogCall* call = DbgLog_BeginCall(level, "ec");
        DbgLog_Enter(call, "%s", {filler.c_str()});
        DbgLog_Append(call, "%s", {filler.c_str()});
        DbgLog_Exit(call, "%s\n\n", {filler.c_str()});
        DbgLog_EndCall(call, -1);

        // Each line keeps at most 499 characters, and its closing line breaks survive the cut: 498
        // and one break, 499 without any, 497 and two breaks.
        const std::string all = (kStamp + "<ENTER> " + filler).substr(0, 498) + "\n" + filler.substr(0, 499) +
                                (kStamp + "<EXIT > ec(): " + filler).substr(0, 497) + "\n\n";
        const std::string log = TakeLines();
        if (level == 1)
            EXPECT_EQ(log, all);
        else // it ends within the last line's number
            EXPECT_TRUE(log.size() == 1023 && log.starts_with(all.substr(0, 1014))) << log;
    }
}

TEST_F(Trace, ThreadsGetNumbersOfTheirOwnAndWholeLines)
{
    Load("LogLevel=4");
    std::array<platform::Thread, 4> threads;
    for (platform::Thread& thread : threads)
        thread.Start("caller",
                     [this]
                     {
                         for (int i = 0; i < 25; ++i)
                         {
                             // Writes an entry and an exit line. Setting the path again adds no
                             // line of its own, but it runs while other threads write.
                             ecDlog_GetLogType();
                             DbgLog_SetFilePath(logPath.c_str(), nullptr);
                         }
                     });
    for (platform::Thread& thread : threads)
        thread.Join();

    // Taken unmasked, because the set below needs the real times and numbers to tell the lines
    // apart.
    std::istringstream log(TakeLog());
    std::set<std::string> lines;
    for (std::string line; std::getline(log, line); lines.insert(line))
        EXPECT_THAT(Masked(line, "<#########>"),
                    testing::AnyOf(kStamp + "<ENTER> ecDlog_GetLogType (): ",
                                   kStamp + "<EXIT > ecDlog_GetLogType(): Ret=0, Err=0"));
    // 4 threads with 25 rounds of 2 lines each. Equal lines would fall together in the set and
    // lower the count.
    EXPECT_EQ(lines.size(), 200u);
}

TEST_F(Trace, TheDailyFileIsNamedAfterThePath)
{
    const std::string longTitle(79, 't');
    // The @ stands for the date, and an empty name means that no file appears. A title may have 79
    // characters but not 80, and both a title and an extension are needed. The %s shows that the
    // name is not used as a format.
    const std::pair<std::string, std::string> cases[] = {
        {"trace.txt", "trace_@.txt"}, {"a.b.%s", "a.b_@.%s"}, {longTitle + ".x", longTitle + "_@.x"},
        {longTitle + "t.x", ""},      {"trace", ""},          {".profile", ""}};
    // Writing to the file directly does not ask for the level, so 0 does not hold it back.
    Load("LogLevel=0");
    for (const auto& [name, expected] : cases)
    {
        ASSERT_TRUE(DbgLog_SetFilePath((directory.Path() + "\\logs.d\\new\\" + name).c_str(), nullptr));
        // The date is taken on both sides of the write, so that a midnight in between does not
        // fail the test.
        const std::string before = Today();
        DbgLog_WriteFile("text");
        const std::string after = Today();

        std::string found;
        // Where nothing was written the directory may not exist. With an error code the loop then
        // runs zero times instead of throwing.
        std::error_code missing;
        for (const auto& file : std::filesystem::directory_iterator(directory / "logs.d/new", missing))
            found += file.path().filename().string();
        for (const std::string& date : {before, after})
            if (const size_t at = found.find(date); at != std::string::npos)
                found.replace(at, date.size(), "@");
        EXPECT_EQ(found, expected);
        std::filesystem::remove_all(directory / "logs.d");
    }
}

TEST_F(Trace, SettersRefuseBadValuesAndLeaveTheFileAlone)
{
    Load("LogLevel=1");
    const std::string file = ReadText(config);
    int32_t err = 0;
    // Puts 1 back into err after each check, so the next call has to store its own result and
    // cannot pass on an old one.
    const auto refused = [&](uint8_t result) { return result == 0 && std::exchange(err, 1) == -60; };
    const auto accepted = [&](uint8_t result) { return result == 1 && std::exchange(err, 1) == 0; };

    // In eight bits 257 would be 1, a valid type, just as 258 would be the valid level 2. The
    // range must therefore be checked before the value is narrowed.
    for (const int32_t type : {-1, 3, 257})
        EXPECT_TRUE(refused(ecDlog_SetLogType(type, &err)));
    for (const int32_t level : {-1, 5, 258})
        EXPECT_TRUE(refused(ecDlog_SetLogLevel(level, &err)));
    EXPECT_EQ(std::pair(ecDlog_GetLogType(), ecDlog_GetLogLevel()), std::pair(0, 1));
    EXPECT_TRUE(accepted(ecDlog_SetLogLevel(0, &err)) && accepted(ecDlog_SetLogType(2, &err)));
    EXPECT_EQ(std::pair(ecDlog_GetLogType(), ecDlog_GetLogLevel()), std::pair(2, 0));

    // 259 characters and the terminator fill 260 bytes, so 260 characters are one too many.
    const std::string longest(259, 'p');
    EXPECT_TRUE(accepted(ecDlog_SetFilePath(longest.c_str(), &err)));
    EXPECT_TRUE(refused(ecDlog_SetFilePath(std::string(260, 'q').c_str(), &err)));
    EXPECT_TRUE(refused(ecDlog_SetFilePath("", &err)) && refused(ecDlog_SetFilePath(nullptr, &err)));

    std::array<char, 260> buffer{};
    EXPECT_TRUE(accepted(ecDlog_GetFilePath(buffer.data(), 260, &err)));
    EXPECT_EQ(buffer.data(), longest);
    EXPECT_TRUE(refused(ecDlog_GetFilePath(buffer.data(), 259, &err)));
    // A buffer that is one byte short is refused, yet it still receives what fits: 258 characters
    // and the terminator.
    EXPECT_EQ(buffer.data(), longest.substr(1));
    EXPECT_TRUE(refused(ecDlog_GetFilePath(nullptr, 260, &err)));
    // The setters change only the loaded state and do not write the configuration file.
    EXPECT_EQ(ReadText(config), file);
}

TEST_F(Trace, TheExportsTraceThemselves)
{
    Load("LogLevel=3");
    // No terminator on purpose: with size 0 nothing is stored, so the trace must not print the
    // contents either.
    std::array<char, 4> buffer{'j', 'u', 'n', 'k'};
    const std::string at = Address(buffer.data());
    ecDlog_GetFilePath(buffer.data(), 0, nullptr);
    EXPECT_EQ(TakeLines(), kStamp + "<ENTER> ecDlog_GetFilePath (" + at + ", 0, 0x0): \n" + kStamp +
                               "<EXIT > ecDlog_GetFilePath(): Ret=0, Err=-60\n\n");
    ecDlog_GetFilePath(buffer.data(), 4, nullptr);
    // Size 4 leaves room for three characters of the path. The line has no break of its own, so
    // the next stamp follows directly.
    EXPECT_THAT(TakeLines(),
                HasSubstr("\n   <#########>  [out] pszLogFilePath = " + logPath.substr(0, 3) + kStamp));

    int32_t err = 0;
    // From here on the three getters leave no line, as they are of level 3. The last call sets
    // level 0 before it ends, so its entry is written but its exit is not.
    ecDlog_SetLogLevel(2, &err);
    ecDlog_GetLogType();
    ecDlog_GetLogLevel();
    ecDlog_GetFilePath(nullptr, 0, nullptr);
    ecDlog_SetFilePath(logPath.c_str(), nullptr);
    ecDlog_SetLogLevel(0, nullptr);
    EXPECT_EQ(TakeLines(), kStamp + "<ENTER> ecDlog_SetLogLevel (2, " + Address(&err) + "): \n" + kStamp +
                               "<EXIT > ecDlog_SetLogLevel(): Ret=1, Err=0\n\n" + kStamp +
                               "<ENTER> ecDlog_SetFilePath (" + Address(logPath.c_str()) + ", 0x0): \n" +
                               "   <#########>  [in] szLogFilePath = " + logPath + kStamp +
                               "<EXIT > ecDlog_SetFilePath(): Ret=1, Err=0\n\n" + kStamp +
                               "<ENTER> ecDlog_SetLogLevel (0, 0x0): \n");
}

TEST_F(Trace, AMissingConfigurationIsMadeWithItsDefaults)
{
    // No file exists yet, so this call has to write it. The notes behind the semicolons must not
    // disturb the numbers when they are read back.
    DbgLog_Create();
    EXPECT_THAT(config, EndsWith("RavoEcatLibCfg.ini"));
    EXPECT_EQ(ReadText(config),
              "[DEBUG LOGGING]\n"
              "LogFilePath=c:\\RavoECAT.log\n"
              "LogType=1 ;0-File, 1-TraceViewer, 2-RAVOTEK VerEvivur\n"
              "LogLevel=0 ;0-Disable, 1-Error Only, 2-Command Functions, 3-Get Functions, 4-All Functions\n"
              "ErrLogType=0 ;0-Don't log error, 1-Log only command error, 2-Log get function error also\n"
              "Include=\n"
              "Exclude=\n");
    EXPECT_EQ(g_DbgLog.LogType, 1);
    EXPECT_EQ(g_DbgLog.ErrLogType, 0);
}

TEST_F(Trace, MissingKeysHaveDefaultsAndNumbersAreTakenAsTheyCome)
{
    WriteBytes(config, "[MAKER]\n");
    DbgLog_Create();
    EXPECT_STREQ(g_DbgLog.LogFilePath.data(), "c:\\RavoECAT.log");
    EXPECT_EQ(g_DbgLog.LogType, 1);
    EXPECT_EQ(g_DbgLog.LogLevel, 0);
    // A missing key gives 1 here, whereas the file that the library makes itself says 0.
    EXPECT_EQ(g_DbgLog.ErrLogType, 1);
    EXPECT_EQ(ReadText(config), "[MAKER]\n");

    // Only the low eight bits are kept: -1 becomes 255, and 258 becomes 258 - 256 = 2. Text that
    // is no whole number gives 0.
    const std::pair<std::string, int> cases[] = {{"0x3 ;note", 3}, {"9", 9},    {"-1", 255}, {"258", 2},
                                                 {"2.0", 0},       {"high", 0}, {";4", 0}};
    for (const auto& [text, level] : cases)
    {
        Load("LogLevel=" + text);
        EXPECT_EQ(DbgLog_GetLogLevel(), level) << text;
    }
}

TEST_F(Trace, AListKeepsTheNamesThatFit)
{
    std::string names;
    for (int i = 1000; i < 1600; ++i)
        names += "ecFn_" + std::to_string(i) + ',';
    Load("Include=" + names + "last\nExclude=" + std::string(5000, 'x') + ",short");
    // Each name takes 10 characters with its comma. The 409 names up to 1408 make 4090, and one
    // more would make 4100. A name that does not fit is skipped without ending the list, so "last"
    // still goes in at 4094, and "short" after a name of 5000.
    EXPECT_TRUE(DbgLog_IsIncluded("ecFn_1408") && DbgLog_IsIncluded("last") && DbgLog_IsExcluded("short"));
    EXPECT_FALSE(DbgLog_IsIncluded("ecFn_1409") || DbgLog_IsIncluded("ecFn"));
}

} // namespace
} // namespace ravo::test
