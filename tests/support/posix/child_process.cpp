/*
 * Starts a program with pipes as its standard input and output, and later kills it or collects its
 * exit code. The parent keeps one end of each pipe. Terminate only sends the signal, so AwaitExit
 * must follow it.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ravo::test
{

ChildProcess::ChildProcess(const std::vector<std::string>& command)
{
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);

    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipes for " + command[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0 and 1 stay open in the child, while the originals close on exec, so it
    // cannot hold its own input open.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t process = 0;
    const int error = posix_spawnp(&process, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // With this end still open here, ReadLine would never see the end of the output.
    close(output[1]);
    if (error != 0)
        throw std::runtime_error("cannot start " + command[0]);

    m_process = process;
    m_input = fdopen(input[1], "w");
    m_output = fdopen(output[0], "r");
}

void ChildProcess::Terminate() const
{
    kill(static_cast<pid_t>(m_process), SIGKILL);
}

int ChildProcess::AwaitExit() const
{
    int status = 0;
    while (waitpid(static_cast<pid_t>(m_process), &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    // A child that exits with 3 gives 3; one ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace ravo::test
