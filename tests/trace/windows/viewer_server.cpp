/*
 * Serves one client at a time through a single global pipe handle, which Listen must create before
 * the other calls can use it and which HangUp closes and creates anew.
 */
#include "tests/trace/viewer_server.h"

#include <windows.h>

namespace ravo::test
{
namespace
{

HANDLE g_pipe = INVALID_HANDLE_VALUE;

} // namespace

bool Listen()
{
    g_pipe = CreateNamedPipeA(R"(\\.\pipe\RavoECAT_LogViewer)", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096,
                              4096, 0, nullptr);
    return g_pipe != INVALID_HANDLE_VALUE;
}

bool Accept()
{
    // A client may connect between Listen and Accept; the call then fails with
    // ERROR_PIPE_CONNECTED, although the connection stands.
    return ConnectNamedPipe(g_pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
}

bool HangUp()
{
    return CloseHandle(g_pipe) && Listen();
}

bool HasInput()
{
    DWORD waiting = 0;
    return PeekNamedPipe(g_pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting != 0;
}

bool ReadByte(char& byte)
{
    DWORD count = 0;
    return ReadFile(g_pipe, &byte, 1, &count, nullptr) && count == 1;
}

bool WriteByte(char byte)
{
    DWORD count = 0;
    return WriteFile(g_pipe, &byte, 1, &count, nullptr) && count == 1;
}

} // namespace ravo::test
