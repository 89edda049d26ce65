// A text of limited length that is returned by value: it allocates nothing and shares no buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace ravo
{

// Holds at most Size - 1 characters; what does not fit is cut off.
template <size_t Size>
class FixedText
{
public:
    // In the manner of printf.
    template <class... Args>
    FixedText& Append(const char* format, Args... args) noexcept
    {
        const size_t used = View().size();
        std::snprintf(m_chars.data() + used, Size - used, format, args...);
        return *this;
    }

    const char* c_str() const noexcept { return m_chars.data(); }
    std::string_view View() const noexcept { return m_chars.data(); }

private:
    std::array<char, Size> m_chars{};
};

} // namespace ravo
