// The ecDlog_ exports: the running settings of the call trace.
#include "ravoswecatengine.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

// `name` must be the export's own __func__, handed in by the caller, as it is what the record and
// the entry line show.
uint8_t SetNumber(const char* name, bool (*set)(int32_t, int32_t*), int32_t value, int32_t* pErr)
{
    // The record is opened before the setting changes, so a call that switches the trace on from
    // level 0 leaves no lines itself.
    TracedCall call(TraceLevel::Command, name, pErr);
    call.Enter("%s (%d, 0x%x): ", name, value, pErr);

    int32_t error = RAVO_OK;
    const bool done = set(value, &error);
    return call.Complete(done, error);
}

// Getters are traced at a level of their own: with LogLevel=2 setters are written and these are
// not.
int32_t GetNumber(const char* name, int32_t (*get)())
{
    TracedCall call(TraceLevel::Getter, name);
    call.Enter("%s (): ", name);
    return call.Leave(get());
}

} // namespace

uint8_t ecDlog_SetFilePath(const char* szLogFilePath, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecDlog_SetFilePath (0x%x, 0x%x): ", szLogFilePath, pErr);
    // The entry line already shows the pointer; the text is added only where there is one to
    // print.
    if (szLogFilePath != nullptr && *szLogFilePath != '\0')
        call.Param("[in] szLogFilePath = %s", szLogFilePath);

    // Must start as RAVO_OK, because DbgLog_SetFilePath writes an error only when it refuses.
    int32_t error = RAVO_OK;
    const bool done = DbgLog_SetFilePath(szLogFilePath, &error);
    return call.Complete(done, error);
}

uint8_t ecDlog_GetFilePath(char* pszLogFilePath, int32_t BufLen, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecDlog_GetFilePath (0x%x, %d, 0x%x): ", pszLogFilePath, BufLen, pErr);

    int32_t error = RAVO_OK;
    // If the path is too long for the buffer, the call fails but the buffer holds its beginning,
    // which is then traced below.
    const bool done = DbgLog_GetFilePath(pszLogFilePath, BufLen, &error);
    // A buffer without room was not written, and may hold anything.
    if (pszLogFilePath != nullptr && BufLen > 0 && *pszLogFilePath != '\0')
        call.Param("[out] pszLogFilePath = %s", pszLogFilePath);
    return call.Complete(done, error);
}

uint8_t ecDlog_SetLogType(int32_t LogType, int32_t* pErr)
{
    return SetNumber(__func__, DbgLog_SetLogType, LogType, pErr);
}

int32_t ecDlog_GetLogType()
{
    return GetNumber(__func__, DbgLog_GetLogType);
}

uint8_t ecDlog_SetLogLevel(int32_t LogLevel, int32_t* pErr)
{
    return SetNumber(__func__, DbgLog_SetLogLevel, LogLevel, pErr);
}

int32_t ecDlog_GetLogLevel()
{
    return GetNumber(__func__, DbgLog_GetLogLevel);
}
