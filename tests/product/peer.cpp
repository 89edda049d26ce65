// Another process on the shared memory. It knows the two names and nothing of the layout:
//
//     read OFFSET          answers with the byte
//     write OFFSET VALUE   answers "done"
//     hold                 answers "done" and keeps the mutex
#include "platform/named_mapping.h"
#include "platform/named_mutex.h"

#include <iostream>
#include <string>

int main()
{
    using namespace ravo::platform;
    NamedMapping mapping;
    NamedMutex mutex;
    if (!mapping.Open("RavoSWECatMaster_GM", 13'777'792) || !mutex.Open("RAVOSWECATMASTER_SHARED_MUTEX"))
        return 1;

    for (std::string command; std::cin >> command;)
    {
        size_t offset = 0;
        int value = 0;
        if (command != "hold")
            std::cin >> offset;
        if (command == "write")
            std::cin >> value;

        if (mutex.Lock(std::chrono::minutes(10)) == LockResult::Failed)
            return 1;
        uint8_t& byte = mapping.View()[offset];
        if (command == "write")
            byte = static_cast<uint8_t>(value);
        const std::string answer = command == "read" ? std::to_string(byte) : "done";
        if (command != "hold")
            mutex.Unlock();
        std::cout << answer << std::endl;
    }
}
