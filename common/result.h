// A value, or the error code that says why there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace ravo
{

struct Failure
{
    int32_t code; // one of the RAVO_ERR_ constants
};

template <class T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(failure.code) {}

    explicit operator bool() const noexcept { return m_value.has_value(); }
    const T& operator*() const noexcept { return *m_value; }
    const T* operator->() const noexcept { return &*m_value; }

    // 0 when there is a value.
    int32_t error() const noexcept { return m_error; }
    T value_or(T fallback) const { return m_value.value_or(std::move(fallback)); }

private:
    std::optional<T> m_value;
    int32_t m_error = 0;
};

// Hands an error code to a caller who may not want it.
inline void SetError(int32_t* pErr, int32_t code) noexcept
{
    if (pErr != nullptr)
        *pErr = code;
}

} // namespace ravo
