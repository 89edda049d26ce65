// The one way in which an export reports itself to the call trace and hands back its error code:
//
//     TracedCall call(TraceLevel::Getter, __func__, pErr);
//     call.Enter("ecdiGetOne (0x%x, %d, 0x%x): ", netId, chan, pErr);
//     if (!bit)
//         return call.Refuse(bit.error());
//     return call.Complete(bit->Read());
//
// With the trace off this costs one byte test. Nothing here throws.
#pragma once

#include "common/bytes.h"
#include "common/result.h"
#include "trace/dbg_log.h"

#include <type_traits>

namespace ravo
{

enum class TraceLevel
{
    Dump = 1,    // the cycle's process data
    Command = 2, // mostly setters and commands
    Getter = 3,
    Frequent = 4 // process data, status and the like
};

class TracedCall
{
public:
    // The result of a refused call: 0, 0.0 or null, as the export's type asks.
    struct Nothing
    {
        template <class T>
        operator T() const noexcept
        {
            return T{};
        }
    };

    TracedCall(TraceLevel level, const char* name, int32_t* pErr = nullptr) noexcept
        : m_record(DbgLog_IsOn() ? DbgLog_BeginCall(static_cast<int>(level), name) : nullptr), m_pErr(pErr)
    {
    }
    ~TracedCall()
    {
        if (IsTraced())
            DbgLog_EndCall(m_record, m_error);
    }
    TracedCall(const TracedCall&) = delete;
    TracedCall& operator=(const TracedCall&) = delete;

    // For work that only serves the trace.
    bool IsTraced() const noexcept { return __builtin_expect(m_record != nullptr, 0); }

    // Formats are those of printf. Each argument is shown by its own type, so no width can be wrong.
    template <class... Args>
    void Enter(const char* format, Args... args) noexcept
    {
        if (IsTraced())
            DbgLog_Enter(m_record, format, {args...});
    }

    template <class... Args>
    void Param(const char* format, Args... args) noexcept
    {
        if (IsTraced())
            DbgLog_Param(m_record, format, {args...});
    }

    template <class... Args>
    void Append(const char* format, Args... args) noexcept
    {
        if (IsTraced())
            DbgLog_Append(m_record, format, {args...});
    }

    // A parameter line of bytes: `first` takes `args` and the first byte, `next` each further byte, and
    // "}\n" closes it. Nothing for no bytes.
    template <class... Args>
    void Dump(ConstBytes bytes, const char* first, const char* next, Args... args) noexcept
    {
        if (!IsTraced() || bytes.empty())
            return;
        Param(first, args..., bytes.front());
        for (const uint8_t byte : bytes.subspan(1))
            Append(next, byte);
        Append("}\n");
    }

    // The call did its work, well or not. An empty line follows its exit line, unless the result is a double.
    template <class T>
    T Complete(T result, int32_t error = 0) noexcept
    {
        return std::is_floating_point_v<T> ? Leave(result, error) : Exit("Ret=%d, Err=%d\n\n", result, error);
    }

    // The call ends at a failed check.
    Nothing Refuse(int32_t error) noexcept
    {
        Leave(0, error);
        return {};
    }

    // An exit line without the empty line: for a refusal whose result is not 0, and for a few getters.
    template <class T>
    T Leave(T result, int32_t error = 0) noexcept
    {
        return Exit(std::is_floating_point_v<T> ? "Ret=%g, Err=%d\n" : "Ret=%d, Err=%d\n", result, error);
    }

private:
    template <class T>
    T Exit(const char* format, T result, int32_t error) noexcept
    {
        m_error = error;
        SetError(m_pErr, error);
        if (IsTraced())
            DbgLog_Exit(m_record, format, {result, error});
        return result;
    }

    DbgLogCall* const m_record;
    int32_t* const m_pErr;
    int32_t m_error = 0;
};

} // namespace ravo
