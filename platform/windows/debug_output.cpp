/*
 * Hands the text unchanged to the debugger through Windows' own output call.
 */
#include "platform/debug_output.h"

#include <windows.h>

namespace ravo::platform
{

void WriteDebugOutput(const char* text) noexcept
{
    OutputDebugStringA(text);
}

} // namespace ravo::platform
