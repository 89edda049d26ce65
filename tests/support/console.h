// Collects what the code under test prints on the standard output. A failed test shows the end of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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
        constexpr std::string_view kTimingLine = "] ec_send_processdata() : ";
        std::string text = Take();
        for (size_t at = text.find(kTimingLine); at != std::string::npos; at = text.find(kTimingLine))
        {
            const size_t start = std::min(text.rfind('[', at), at);
            const size_t end = text.find('\n', at);
            text.erase(start, end == std::string::npos ? end : end + 1 - start);
        }
        return text;
    }

private:
    static constexpr size_t kShown = 20'000;

    std::string m_all;
};

} // namespace ravo::test
