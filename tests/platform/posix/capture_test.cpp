// The real capture library on a virtual cable, in a network namespace of the test's own.
#include "platform/capture.h"

#include <algorithm>
#include <fstream>
#include <gmock/gmock.h>
#include <poll.h>
#include <sched.h>
#include <set>

namespace ravo::test
{
namespace
{

using namespace platform;
using Frame = std::vector<uint8_t>;

// True only if the command exits with 0. The path is extended because ip may be in a directory
// that ordinary users do not search.
bool Ip(const std::string& arguments)
{
    return std::system(("PATH=$PATH:/usr/sbin ip " + arguments).c_str()) == 0;
}

// Of full length, and addressed to nobody on the cable.
Frame NumberedFrame(uint8_t number)
{
    // 1514 bytes are a 14-byte header and 1500 bytes of data. The data repeats the number, so the
    // last byte of a received frame tells which one it is.
    Frame frame(1514, number);
    std::fill_n(frame.begin(), 12, 0x02);
    frame[12] = 0x88;
    frame[13] = 0xA4;
    return frame;
}

// Reads before it waits, so a frame that is already there is not missed. The event is never set:
// only the capture or the deadline ends a wait. After a minute without a frame the result is
// empty.
Frame AwaitFrame(Capture& capture)
{
    Event never;
    const TimePoint deadline = Clock::now() + std::chrono::minutes(1);
    std::span<const uint8_t> frame = capture.Receive();
    for (; frame.empty() && Clock::now() < deadline; frame = capture.Receive())
        never.WaitUntil(deadline, capture.Readable());
    return {frame.begin(), frame.end()};
}

// A waiter reads, finds nothing and waits. After a few such rounds the wait must block.
bool WaiterComesToRest(Capture& capture)
{
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(capture.Receive().empty());
    pollfd handle{static_cast<int>(capture.Readable()), POLLIN, 0};
    // poll also reports errors and hang-ups that were not asked for, so a handle stuck in such a
    // state counts as not at rest.
    return poll(&handle, 1, 0) == 0;
}

class CaptureOnCable : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the ip commands and the captures must all work in the new namespace.
        // It also lets every test use the names near and far anew.
        ASSERT_EQ(unshare(CLONE_NEWNET), 0) << "run this through scripts/sandbox";
        std::ofstream("/proc/sys/net/ipv6/conf/default/disable_ipv6") << 1; // or the kernel sends too

        // The end that comes up last can send at once.
        ASSERT_TRUE(Ip("link add near type veth peer name far") && Ip("link set near up") &&
                    Ip("link set far up"));
        ASSERT_TRUE(m_near.Open("near") && m_far.Open("far"));
    }

    Capture m_near;
    Capture m_far;
};

TEST_F(CaptureOnCable, KeepsABurstOfFullFramesAndSeesNoneThatGoOut)
{
    constexpr uint8_t kBurst = 200;
    Capture besideSender;
    ASSERT_TRUE(besideSender.Open("far"));

    // The whole burst, about 300 kB, is sent before anything is read, so the capture has to buffer
    // it.
    for (uint8_t number = 0; number < kBurst; ++number)
        ASSERT_TRUE(m_far.Send(NumberedFrame(number)));
    // 200 reads that give 200 different numbers mean that no frame was lost or came twice. The
    // order is not checked.
    std::set<int> numbers;
    for (uint8_t number = 0; number < kBurst; ++number)
    {
        const Frame frame = AwaitFrame(m_near);
        ASSERT_FALSE(frame.empty());
        ASSERT_EQ(frame, NumberedFrame(frame.back()));
        numbers.insert(frame.back());
    }
    EXPECT_EQ(numbers.size(), kBurst);
    for (Capture* capture : {&m_near, &m_far, &besideSender})
        EXPECT_TRUE(WaiterComesToRest(*capture));
}

TEST_F(CaptureOnCable, RestsWhileTheAdapterIsDownOrGoneAndWorksWhenItIsBack)
{
    ASSERT_TRUE(Ip("link set near down") && Ip("link set far down"));
    EXPECT_FALSE(m_near.Send(NumberedFrame(1)));
    EXPECT_TRUE(WaiterComesToRest(m_far));
    EXPECT_TRUE(WaiterComesToRest(m_near));

    ASSERT_TRUE(Ip("link set near up") && Ip("link set far up"));
    // The captures were not opened again: the ones from before the interruption must go on
    // working.
    ASSERT_TRUE(m_far.Send(NumberedFrame(2)));
    EXPECT_EQ(AwaitFrame(m_near), NumberedFrame(2));

    // Deleting one end of the pair removes the other as well.
    ASSERT_TRUE(Ip("link delete near"));
    EXPECT_TRUE(WaiterComesToRest(m_near));
    EXPECT_FALSE(m_near.Send(NumberedFrame(3)));
}

TEST_F(CaptureOnCable, ListsPseudoDevicesButOpensOnlyEthernet)
{
    std::vector<AdapterName> adapters;
    std::string error;
    ASSERT_TRUE(ListAdapters(adapters, error)) << error;
    for (const char* device : {"near", "far", "any"})
        EXPECT_THAT(adapters, testing::Contains(testing::Field(&AdapterName::device, device)));

    // "any" is listed but is no Ethernet adapter, and "missing" does not exist. The capture was
    // open since SetUp, so a failed Open also gives up the adapter it had.
    for (const char* device : {"any", "missing"})
    {
        EXPECT_FALSE(m_near.Open(device));
        EXPECT_FALSE(m_near.Send(NumberedFrame(1)));
        EXPECT_TRUE(m_near.Receive().empty());
        EXPECT_EQ(m_near.Readable(), WaitHandle::None);
    }
}

} // namespace
} // namespace ravo::test
