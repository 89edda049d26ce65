// The shipped library, in programs of its users.
#include "tests/trace/trace_fixture.h"

#include <random>

namespace ravo::test
{
namespace
{

using TraceLibrary = TraceFixture;

TEST_F(TraceLibrary, ACProgramFindsItsCallsInTheDailyFile)
{
    ExpectClientTraces({TRACE_CLIENT}, "type 1, level 0");
    EXPECT_THAT(ReadText(config), testing::StartsWith("[DEBUG LOGGING]\n"));
}

TEST_F(TraceLibrary, LoadsWhateverTheConfigurationFileHolds)
{
    std::mt19937 random(1);
    std::string garbage(20000, '\0');
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    const std::string huge(20000, '%');
    for (const std::string& text :
         {garbage, "[DEBUG LOGGING]\nLogLevel=" + huge + "\nLogFilePath=" + huge + "\n[" + huge})
    {
        WriteBytes(config, text);
        ExpectClientTraces({TRACE_CLIENT}, "type 1, level 0");
    }

    std::filesystem::remove(config);
    std::filesystem::create_directory(config);
    ExpectClientTraces({TRACE_CLIENT}, "type 1, level 0");
}

TEST_F(TraceLibrary, AProcessMayExitWhileItsThreadsTrace)
{
    // The second finds no viewer, so the library looks for one from its load to the exit.
    for (const std::string type : {"0", "2"})
    {
        Configure("LogLevel=4\nLogType=" + type);
        ChildProcess client({TRACE_BUSY_CLIENT});
        EXPECT_EQ(client.ReadLine(), "type " + type + ", level 4");
        EXPECT_EQ(client.Wait(), 0);
    }
}

} // namespace
} // namespace ravo::test
