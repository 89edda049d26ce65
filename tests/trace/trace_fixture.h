// A logger with a configuration file and a log directory of the test's own.
#pragma once

#include "ravoswecatengine.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "trace/dbg_log.h"
#include "trace/dbg_log_sinks.h"

#include <gmock/gmock.h>
#include <set>

namespace ravo::test
{

class TraceFixture : public testing::Test
{
protected:
    // Outside a sandbox the file is the developer's own, so it is put back afterwards.
    TraceFixture()
    {
        if (std::filesystem::exists(config))
            std::filesystem::rename(config, config + ".kept");
    }
    ~TraceFixture() override
    {
        DbgLog_Destroy();
        DbgLog_JoinPipeThread();
        std::filesystem::remove(config);
        if (std::filesystem::exists(config + ".kept"))
            std::filesystem::rename(config + ".kept", config);
    }

    // Of two equal keys the first holds, so `lines` can choose another sink or path.
    void Configure(const std::string& lines)
    {
        WriteBytes(config, "[DEBUG LOGGING]\n" + lines + "\nLogType=0\nLogFilePath=" + logPath + "\n");
    }

    void Load(const std::string& lines)
    {
        Configure(lines);
        DbgLog_Create();
    }

    // What was logged since the last look, with every digit of a time stamp replaced by "#". It is in two
    // files when midnight has passed.
    std::string TakeLog()
    {
        std::error_code missing;
        const std::set<std::filesystem::path> files(
            std::filesystem::directory_iterator(logDirectory, missing), {});
        std::string log;
        for (const auto& file : files)
        {
            log += ReadText(file);
            std::filesystem::remove(file);
        }
        return Masked(log, "[##:##:##:###]");
    }

    // With the calls' numbers masked too: they go on from one test to the next.
    std::string TakeLines() { return Masked(TakeLog(), "<#########>"); }

    // Runs a program that does what client.c does.
    void ExpectClientTraces(std::vector<std::string> command, const char* settingsAtLoad)
    {
        command.push_back(logPath);
        ChildProcess client(command);
        EXPECT_EQ(client.ReadLine(), settingsAtLoad);
        EXPECT_EQ(client.Wait(), 0);
        EXPECT_EQ(TakeLog(), "[##:##:##:###] <000000001> <ENTER> ecDlog_GetLogLevel (): \n"
                             "[##:##:##:###] <000000001> <EXIT > ecDlog_GetLogLevel(): Ret=4, Err=0\n"
                             "[##:##:##:###] <000000002> <ENTER> ecDlog_SetLogType (7, 0x0): \n"
                             "[##:##:##:###] <000000002> <EXIT > ecDlog_SetLogType(): Ret=0, Err=-60\n\n");
    }

    // Puts `mask` wherever it matches, a "#" matching a digit.
    static std::string Masked(std::string text, const std::string& mask)
    {
        const auto matches = [](char c, char m) { return m == '#' ? c >= '0' && c <= '9' : c == m; };
        auto at = text.begin();
        while ((at = std::search(at, text.end(), mask.begin(), mask.end(), matches)) != text.end())
            at = std::copy(mask.begin(), mask.end(), at);
        return text;
    }

    const std::string config = DbgLog_GetCfgPath();
    ScratchDirectory directory;
    const std::string logDirectory = directory / "logs/new";
    const std::string logPath = directory / "logs/new/trace.txt";
};

} // namespace ravo::test
