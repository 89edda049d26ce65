// Against a viewer in a second process. It answers ahead of each text, so no stall can run into a time-out.
#include "platform/viewer_pipe.h"
#include "tests/trace/trace_fixture.h"

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;

// The viewer makes a pipe of this name only when told to listen, so until then no client finds
// one.
constexpr const char* kPipe = "RavoECAT_LogViewer";

class TraceViewer : public TraceFixture
{
protected:
    // Returns once the logger uses the connection.
    static void Serve(ChildProcess& server)
    {
        ASSERT_EQ(server.Ask("listen"), "yes");
        ASSERT_EQ(server.Ask("accept"), "yes");
        // The answer byte lies ready before the first text goes out, so the logger's wait for it
        // ends at once.
        ASSERT_EQ(server.Ask("answer"), "yes");
        // The logger connects on a thread of its own, and a text sent before that is lost, so
        // probing goes on until one arrives.
        do
            DbgLog_WritePipe("probe");
        while (server.Ask("peek") == "no");
        ASSERT_EQ(server.Ask("read"), "probe");
    }

    std::string NextText() { return Masked(Masked(viewer.Ask("read"), "[##:##:##:###]"), "<#########>"); }

    ChildProcess viewer{{TRACE_VIEWER}};
};

TEST_F(TraceViewer, ReceivesEachTextUntilTheLoggerEnds)
{
    // At level 2 the setter's two lines are sent as they are made, while the getter is filtered
    // out. ErrLogType=2 then sends its failed call whole, as one text of two lines. That makes
    // three texts, hence three answers.
    Load("LogType=2\nLogLevel=2\nErrLogType=2");
    ASSERT_NO_FATAL_FAILURE(Serve(viewer));
    for (int i = 0; i < 3; ++i)
        viewer.Ask("answer");
    ecDlog_SetLogLevel(2, nullptr);
    ecDlog_GetFilePath(nullptr, 0, nullptr);
    DbgLog_Destroy();

    EXPECT_EQ(NextText(), "[##:##:##:###] <#########> <ENTER> ecDlog_SetLogLevel (2, 0x0): |");
    EXPECT_EQ(NextText(), "[##:##:##:###] <#########> <EXIT > ecDlog_SetLogLevel(): Ret=1, Err=0||");
    EXPECT_EQ(NextText(), "[##:##:##:###] <#########> <ENTER> ecDlog_GetFilePath (0x0, 0, 0x0): |"
                          "[##:##:##:###] <#########> <EXIT > ecDlog_GetFilePath(): Ret=0, Err=-60||");
    EXPECT_EQ(NextText(), "(closed)");
}

TEST_F(TraceViewer, OneThatHangsIsWaitedForOnce)
{
    Load("LogType=2\nLogLevel=4");
    ASSERT_NO_FATAL_FAILURE(Serve(viewer));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ecDlog_GetLogType(), 2);
    EXPECT_THAT(NextText(), testing::HasSubstr("<ENTER>"));
    // The first text got no answer, so the logger left; nothing of the later calls comes before
    // the close.
    EXPECT_EQ(NextText(), "(closed)");
}

TEST_F(TraceViewer, OneThatDiesIsReplacedByTheNext)
{
    Load("LogType=2\nLogLevel=4");
    ASSERT_NO_FATAL_FAILURE(Serve(viewer));
    viewer.Kill();
    EXPECT_EQ(ecDlog_GetLogType(), 2);
    ChildProcess next({TRACE_VIEWER});
    // This succeeds only if the logger has given up the dead connection and found the new process.
    Serve(next);
}

TEST_F(TraceViewer, OneThatHangsGetsNoNewClientUntilItRecovers)
{
    platform::ViewerPipe pipe;
    // Without a server Exchange must fail at once; if it waited, the hour would stall the test.
    EXPECT_FALSE(pipe.Connect(kPipe) || pipe.Exchange("lost", 1h));
    ASSERT_EQ(viewer.Ask("listen"), "yes");

    // The first text is taken but not answered; the second is more than the connection holds.
    for (const std::string& text : {std::string("short"), std::string(1 << 20, 'x')})
    {
        ASSERT_TRUE(pipe.Connect(kPipe));
        ASSERT_EQ(viewer.Ask("accept"), "yes");
        EXPECT_FALSE(pipe.Exchange(text.c_str(), 20ms));
        // The server still holds the old connection, so there is no place for a client until it
        // hangs up and listens again.
        EXPECT_FALSE(pipe.Connect(kPipe));
        ASSERT_EQ(viewer.Ask("hang up"), "yes");
    }

    ASSERT_TRUE(pipe.Connect(kPipe));
    ASSERT_EQ(viewer.Ask("accept"), "yes");
    ASSERT_EQ(viewer.Ask("answer"), "yes");
    EXPECT_TRUE(pipe.Exchange("answered", 1h));
    viewer.Kill();
    EXPECT_FALSE(pipe.Exchange("no wait for the dead", 1h));
}

} // namespace
} // namespace ravo::test
