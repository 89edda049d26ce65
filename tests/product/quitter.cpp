// Loads the library at run time, brings a network up and leaves in one of three ways:
//
//     quitter LIBRARY exit     returns from main with the network running
//     quitter LIBRARY close    closes the library with the network running, and stays a while
//     quitter LIBRARY unload   unloads the devices and closes the library, which must then be gone
#include "ravoswecatengine.h"
#include "tests/product/system.h"
#include "tests/sim/sim.h"

#include <cstdio>
#include <thread>

int main(int, char** arguments)
{
    using namespace ravo::test;
    const char* const path = arguments[1];
    const std::string way = arguments[2];

    // Hardware outlives the process.
    static auto* const segment = new sim::Segment(sim::DemoDevices());
    static auto* const adapter = new sim::Adapter("sim0", *segment);

    void* library = OpenLibrary(path);
    const auto find = [library]<class Function>(Function*, const char* name)
    { return reinterpret_cast<Function*>(FindFunction(library, name)); };
    int32_t error = 0;
    find(decltype(&ecGn_LoadDevices){}, "ecGn_LoadDevices")(&error);
    find(decltype(&ecNet_ScanSlaves){}, "ecNet_ScanSlaves")(0, &error);
    if (error != 0)
        return 1;

    if (way == "unload")
    {
        find(decltype(&ecGn_UnloadDevices){}, "ecGn_UnloadDevices")(&error);
        CloseLibrary(library);
        if (error != 0 || IsLibraryLoaded(path))
            return 2;
    }
    if (way == "close")
    {
        CloseLibrary(library);
        for (const size_t frames = adapter->SendCount(); adapter->SendCount() < frames + 50;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::puts("leaving");
}
