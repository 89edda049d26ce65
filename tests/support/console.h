// Collects what the code under test prints on the standard output. A failed test shows the end of it.
#pragma once

#include <gtest/gtest.h>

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

private:
    static constexpr size_t kShown = 20'000;

    std::string m_all;
};

} // namespace ravo::test
