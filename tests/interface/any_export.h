// Calls a function of the interface whatever its signature, and tells what went in and what came back.
#pragma once

#include "ravoswecatengine.h"

#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ravo::test
{

// The values and buffers behind these differ by position, so that two mixed up in a trace line are noticed.
struct Arguments
{
    int32_t first;  // mostly the network
    int32_t second; // mostly the slave, channel, axis or offset
    bool withBuffers;
};

struct Passed
{
    uintptr_t bits = 0;
    double real = 0;
};

template <class Value>
std::string Printed(const char* format, Value value)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

class AnyCall
{
public:
    AnyCall(Arguments arguments, int32_t* pErr) : m_arguments(arguments), m_pErr(pErr) {}

    template <class Result, class... Parameters>
    void Run(Result (*function)(Parameters...))
    {
        // Braces take their elements in order.
        const std::tuple<Parameters...> values{Next<Parameters>(sizeof...(Parameters))...};
        const Result value = std::apply(function, values);
        if constexpr (std::is_pointer_v<Result>)
            result = std::to_string(reinterpret_cast<uintptr_t>(value));
        else if constexpr (std::is_floating_point_v<Result>)
            result = Printed("%g", value);
        else
            result = std::to_string(static_cast<int32_t>(value));
    }

    bool WroteToABuffer() const { return m_buffers != Buffers{}; }

    std::vector<Passed> passed;
    std::string result;

private:
    using Buffers = std::array<std::array<uint64_t, 64>, 9>;

    template <class T>
    T Next(size_t count)
    {
        const size_t position = passed.size();
        Passed& note = passed.emplace_back();
        if constexpr (std::is_pointer_v<T>)
        {
            void* buffer = m_arguments.withBuffers ? m_buffers[position].data() : nullptr;
            void* pointer = position + 1 == count ? m_pErr : buffer;
            note.bits = reinterpret_cast<uintptr_t>(pointer);
            return static_cast<T>(pointer);
        }
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(note.real = static_cast<double>(position) + 0.25);
        else
        {
            const int32_t own = 10 + static_cast<int32_t>(position); // reads differently in hexadecimal
            const auto value = static_cast<T>(position == 0   ? m_arguments.first
                                              : position == 1 ? m_arguments.second
                                                              : own);
            note.bits = static_cast<uint32_t>(value);
            return value;
        }
    }

    Arguments m_arguments;
    int32_t* m_pErr;
    Buffers m_buffers{};
};

class AnyExport
{
public:
    template <class Function>
    AnyExport(const char* ownName, Function* function)
        : name(ownName), m_function(reinterpret_cast<Erased>(function)),
          m_run([](AnyCall& call, Erased erased) { call.Run(reinterpret_cast<Function*>(erased)); })
    {
    }

    void operator()(AnyCall& call) const { m_run(call, m_function); }

    const char* name;

private:
    using Erased = void (*)();

    Erased m_function;
    void (*m_run)(AnyCall&, Erased);
};

} // namespace ravo::test
