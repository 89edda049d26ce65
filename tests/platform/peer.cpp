// The other process in the tests of named objects. It answers each command with one line.
#include "platform/named_mapping.h"
#include "platform/named_mutex.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace
{

using namespace ravo::platform;

NamedMutex g_mutex;
NamedMapping g_mapping;

template <class T>
T Read()
{
    T value{};
    std::cin >> value;
    return value;
}

std::string Lock(int milliseconds)
{
    const LockResult result = g_mutex.Lock(std::chrono::milliseconds(milliseconds));
    if (result == LockResult::Failed)
        return "failed";
    return result == LockResult::Acquired ? "acquired" : "abandoned";
}

// Opens both objects anew in every round, and answers whether it ever met another process inside the lock.
// Nobody holds them for long, so they are created and removed all the time.
std::string Contend(const std::string& name, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        NamedMapping mapping;
        NamedMutex mutex;
        if (!mapping.Open((name + "-memory").c_str(), 1) || !mutex.Open(name.c_str()))
            return "not opened";
        const NamedLock lock(mutex, std::chrono::hours(1));
        if (lock.Outcome() != LockResult::Acquired)
            return "not locked";

        volatile uint8_t& inside = mapping.View()[0];
        if (inside != 0)
            return "not alone";
        inside = 1;
        NamedMapping again;
        if (!again.Open((name + "-memory").c_str(), 1) || again.View()[0] != 1)
            return "not the same memory";
        inside = 0;
    }
    return "ok";
}

std::string Execute(const std::string& command)
{
    if (command == "mutex")
        return g_mutex.Open(Read<std::string>().c_str()) ? "ok" : "failed";
    if (command == "lock")
        return Lock(Read<int>());
    if (command == "unlock")
    {
        g_mutex.Unlock();
        return "ok";
    }
    if (command == "map")
    {
        const auto name = Read<std::string>();
        return g_mapping.Open(name.c_str(), Read<size_t>()) ? "ok" : "failed";
    }
    if (command == "get")
        return std::to_string(g_mapping.View().back());
    if (command == "put")
        return std::to_string(g_mapping.View().back() = static_cast<uint8_t>(Read<int>()));
    if (command == "contend")
    {
        const auto name = Read<std::string>();
        return Contend(name, Read<int>());
    }
    return "unknown command";
}

} // namespace

int main()
{
    for (std::string command; std::cin >> command;)
        std::cout << Execute(command) << std::endl;
}
