// Calls a function at a fixed rate on a thread of the highest priority. Periods that were missed are
// dropped, never made up in a burst.
#pragma once

#include <chrono>
#include <memory>

namespace ravo::platform
{

class PeriodicTimer
{
public:
    PeriodicTimer() noexcept;
    ~PeriodicTimer();

    // False when it runs already or the system refuses.
    bool Start(std::chrono::milliseconds period, void (*callback)()) noexcept;

    // When this returns, the callback is not running and will not run again. Not for the callback itself.
    void Stop() noexcept;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace ravo::platform
