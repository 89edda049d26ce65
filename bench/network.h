// The library as an application uses it. A call that fails throws, so that no figure comes from a network
// that is not doing its work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace ravo::bench
{

inline constexpr int32_t kNet = 0;

// The first adapter's segment in OP, in the default engine mode.
class Network
{
public:
    Network();
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    int32_t Slaves() const { return m_slaves; }

    // Switches every drive on and starts a move that outlasts the run.
    void StartAxes();
    void RequireAxesMoving() const;

private:
    int32_t m_slaves = 0;
    uint32_t m_axes = 0;
};

// Runs `work` while four threads call the library flat out: two read SDOs, one uses the I/O channels and one
// the axes. For the demo segment.
void WithCallers(const std::function<void()>& work);

inline std::atomic<uint32_t> g_sdosRead = 0;
inline std::atomic<uint32_t> g_sdosFailed = 0;

} // namespace ravo::bench
