// A second process for a test, talked to line by line through its standard input and output.
//
// Every call blocks in real time without a limit, so a stalled machine fails nothing. A child should end
// when its input does: it then cannot outlive a test that crashed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ravo::test
{

class ChildProcess
{
public:
    // Starts command[0], a path, with the rest as its arguments. Throws when it cannot.
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess()
    {
        Kill();
        std::fclose(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void WriteLine(const std::string& line)
    {
        std::fprintf(m_input, "%s\n", line.c_str());
        std::fflush(m_input);
    }

    // The next line without its line end; empty also when the child has closed its output.
    std::string ReadLine()
    {
        std::string line;
        for (int next = std::fgetc(m_output); next != EOF && next != '\n'; next = std::fgetc(m_output))
            line += static_cast<char>(next);
        return line;
    }

    std::string Ask(const std::string& line)
    {
        WriteLine(line);
        return ReadLine();
    }

    // Ends the child's input and waits for it to exit. Its exit code, which is not 0 when it was killed.
    int Wait()
    {
        if (!m_exitCode)
        {
            std::fclose(m_input);
            m_exitCode = AwaitExit();
        }
        return *m_exitCode;
    }

    // Ends the child as a crash would, and returns when it is gone.
    void Kill()
    {
        if (!m_exitCode)
            Terminate();
        Wait();
    }

private:
    void Terminate() const;
    int AwaitExit() const;

    intptr_t m_process = 0;
    std::FILE* m_input = nullptr;
    std::FILE* m_output = nullptr;
    std::optional<int> m_exitCode;
};

} // namespace ravo::test
