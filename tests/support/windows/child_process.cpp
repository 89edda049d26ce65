/*
 * Starts a program with its standard input and output on two pipes and gives the test the other
 * ends as C text streams. Terminate and AwaitExit work on the process handle that the constructor
 * keeps. AwaitExit closes that handle, so neither may be called after it.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <stdexcept>
#include <windows.h>

namespace ravo::test
{
namespace
{

std::FILE* OpenText(HANDLE pipe, const char* mode)
{
    // The descriptor takes over the handle and the stream takes over the descriptor, so closing
    // the stream closes the pipe.
    return _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(pipe), _O_TEXT), mode);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command)
{
    std::string line;
    for (const std::string& word : command)
        line += '"' + word + "\" ";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    if (!CreatePipe(&startup.hStdInput, &input, nullptr, 0) ||
        !CreatePipe(&output, &startup.hStdOutput, nullptr, 0))
        throw std::runtime_error("no pipes for " + command[0]);
    // Only the child's ends become inheritable. A child that also held the writing end of its own
    // input would never see that input end.
    for (HANDLE childsEnd : {startup.hStdInput, startup.hStdOutput})
        SetHandleInformation(childsEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // While the parent kept its copy of the output's writing end, reading would not end with the
    // child.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    if (!started)
        throw std::runtime_error("cannot start " + command[0]);

    CloseHandle(process.hThread);
    m_process = reinterpret_cast<intptr_t>(process.hProcess);
    m_input = OpenText(input, "w");
    m_output = OpenText(output, "r");
}

void ChildProcess::Terminate() const
{
    TerminateProcess(reinterpret_cast<HANDLE>(m_process), static_cast<UINT>(-1));
}

int ChildProcess::AwaitExit() const
{
    const auto process = reinterpret_cast<HANDLE>(m_process);
    DWORD exitCode = static_cast<DWORD>(-1);
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    return static_cast<int>(exitCode);
}

} // namespace ravo::test
