// The texts of the call trace: printf's formats, with every argument shown by its own type. A conversion that
// does not suit its argument can therefore neither read memory nor shift the arguments behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace ravo
{

// One argument of a format. It refers to a text without copying it.
struct TraceArg
{
    enum class Kind : uint8_t
    {
        Word, // an integer of up to 32 bits, promoted as for printf
        Long, // a 64-bit integer
        Real,
        Pointer,
        Text // a pointer too; only "%s" reads through it
    };

    template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T> TraceArg(T value)
    noexcept
        : kind(sizeof(T) > sizeof(uint32_t) ? Kind::Long : Kind::Word), bits(static_cast<uint64_t>(value))
    {
    }
    TraceArg(double value) noexcept : kind(Kind::Real), real(value) {}
    TraceArg(const volatile void* value) noexcept
        : kind(Kind::Pointer), bits(reinterpret_cast<uintptr_t>(value))
    {
    }
    TraceArg(std::nullptr_t) noexcept : kind(Kind::Text) {}
    TraceArg(const char* value) noexcept : kind(Kind::Text), bits(reinterpret_cast<uintptr_t>(value)) {}

    Kind kind;
    uint64_t bits = 0;
    double real = 0;
};

using TraceArgs = std::initializer_list<TraceArg>;

// A line of at most 499 characters, built without allocating.
class TraceLine
{
public:
    static constexpr size_t kMaxLength = 499;

    // Adds the formatted text. Where it does not fit it is cut, but keeps the line ends that close `format`.
    void Add(std::string_view format, TraceArgs args = {}) noexcept;

    const char* Text() const noexcept { return m_text.data(); }

private:
    void Put(std::string_view text) noexcept;

    std::array<char, kMaxLength + 1> m_text{};
    size_t m_length = 0;
};

} // namespace ravo
