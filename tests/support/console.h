// Collects what the code under test prints on the standard output. A failed test shows the end of it.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace ravo::test
{

class Console
{
public:
    Console() { testing::internal::CaptureStdout(); }
    ~Console()
    {
        m_all += testing::internal::GetCapturedStdout();
        if (testing::Test::HasFailure())
            std::fputs(m_all.c_str() + (m_all.size() > kShown ? m_all.size() - kShown : 0), stdout);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // What was printed since the last call.
    std::string Take()
    {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        m_all += text;
        return text;
    }

    // The same without the cycle's timing lines, which the watch thread prints whenever a cycle has taken
    // longer than any before, and so in the midst of other lines.
    std::string TakeUntimed()
    {
        static const std::regex kTimingLine(
            R"(\[[0-9-]{10} [0-9:]{12}\] ec_send_processdata\(\) : [0-9]+ us, )"
            R"(ec_receive_processdata\([0-9]+\) : [0-9]+ us\n)");
        return std::regex_replace(Take(), kTimingLine, "");
    }

private:
    static constexpr size_t kShown = 20'000;

    std::string m_all;
};

} // namespace ravo::test
