/*
 * Sends the text to standard error, adding no line end.
 */
#include "platform/debug_output.h"

namespace ravo::platform
{

void WriteDebugOutput(const char* text) noexcept
{
    std::fputs(text, stderr);
}

} // namespace ravo::platform
