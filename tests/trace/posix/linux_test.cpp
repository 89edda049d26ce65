// What only the Linux side has: its directories, its paths and standard error as the debugger.
#include "platform/paths.h"
#include "platform/viewer_pipe.h"
#include "tests/trace/trace_fixture.h"
#include "trace/file_path.h"

#include <cstdlib>
#include <sys/stat.h>

namespace ravo::test
{
namespace
{

// Changes a variable of the environment for a scope; null removes it.
class Environment
{
public:
    Environment(const char* name, const char* value) : m_name(name)
    {
        // Copied before the change, because setenv may invalidate the text that getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    // A variable that was not set is removed again, which is not the same as leaving it empty.
    ~Environment() { Set(m_old ? m_old->c_str() : nullptr); }

private:
    void Set(const char* value) const { value != nullptr ? setenv(m_name, value, 1) : unsetenv(m_name); }

    // Only the pointer is kept, so the name must outlive the object. The tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

using TraceOnLinux = TraceFixture;

TEST_F(TraceOnLinux, ADriveStandsForTheConfigurationDirectory)
{
    const Environment home("HOME", directory.Path().c_str());
    // Without this variable the directory falls back to .config below HOME.
    const Environment chosen("XDG_CONFIG_HOME", nullptr);
    const std::string expected = directory / ".config/ravoecat";
    EXPECT_EQ(platform::ConfigDirectory(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // Any drive letter leads to the same directory, with or without a separator after the colon.
    EXPECT_EQ(platform::ToNativePath("c:\\logs/a.log"), expected + "/logs/a.log");
    EXPECT_EQ(platform::ToNativePath("D:a.log"), expected + "/a.log");
    MakeDirPath("c:\\logs\\2020");
    EXPECT_TRUE(std::filesystem::is_directory(expected + "/logs/2020"));

    EXPECT_EQ(platform::ToNativePath("/var\\log"), "/var/log");
    // The root itself is the directory here, so its slash must not be dropped.
    EXPECT_EQ(GetDirPart("/trace.log"), "/");
    EXPECT_EQ(GetFileTitlePart("/var/l.d/trace.log"), "trace");
}

TEST_F(TraceOnLinux, TheDebuggerIsStandardError)
{
    Load("LogType=1\nLogLevel=1");
    testing::internal::CaptureStderr();
    // The percent sign in the argument must reach standard error as plain text.
    DbgLog_Printf(1, "%s\n", {"100%s"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100%s\n");
}

TEST_F(TraceOnLinux, TheViewerIsFoundWithoutARuntimeDirectoryAndCanBeReplacedWhileItHangs)
{
    // Both sides must then agree on the place below the configuration directory.
    const Environment runtime("XDG_RUNTIME_DIR", nullptr);
    platform::ViewerPipe pipe;
    ChildProcess hanging({TRACE_VIEWER});
    ASSERT_EQ(hanging.Ask("listen"), "yes");
    ASSERT_TRUE(pipe.Connect("RavoECAT_LogViewer"));
    // This viewer listens but is not told to accept or answer, so the exchange runs into its
    // time-out.
    EXPECT_FALSE(pipe.Exchange("text", std::chrono::milliseconds(1)));

    // The new viewer takes over the socket's name while the old one still runs. The same pipe
    // object must then connect again.
    ChildProcess next({TRACE_VIEWER});
    ASSERT_EQ(next.Ask("listen"), "yes");
    EXPECT_TRUE(pipe.Connect("RavoECAT_LogViewer"));
}

TEST_F(TraceOnLinux, TheLibraryLoadsWhenTheConfigurationCannotBeMadeOrRead)
{
    // Opening a FIFO to read waits for a writer, and none ever comes, so a plain open would hang
    // the load.
    ASSERT_EQ(mkfifo(config.c_str(), S_IRWXU), 0);
    ExpectClientTraces({TRACE_CLIENT}, "type 1, level 0");

    // No directory can be made below /proc, so not even a default file can be written, and the
    // type is 0 instead of 1.
    const Environment unwritable("XDG_CONFIG_HOME", "/proc/nowhere");
    ExpectClientTraces({TRACE_CLIENT}, "type 0, level 0");
}

#ifdef TRACE_PYTHON_CLIENT
TEST_F(TraceOnLinux, APythonProgramFindsItsCallsInTheDailyFile)
{
    ExpectClientTraces({"python3", TRACE_PYTHON_CLIENT, TRACE_LIBRARY}, "type 1, level 0");
}
#endif

} // namespace
} // namespace ravo::test
