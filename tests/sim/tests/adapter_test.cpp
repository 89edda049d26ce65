/*
 * Sends broadcast reads through the capture interface to simulated adapters and checks which
 * frames come back, when, and with what working counter. Each slave that processes such a frame
 * adds one, so the counter tells how many it passed on the way from port 0.
 */
#include "platform/capture.h"
#include "tests/sim/sim.h"

#include <gmock/gmock.h>

namespace sim
{
namespace
{

using namespace std::chrono_literals;
using namespace ravo::platform;
using testing::ElementsAre;
using testing::IsEmpty;

void Count(Capture& capture, uint8_t index = 0)
{
    const Bytes data(1);
    EXPECT_TRUE(capture.Send(MakeFrame({{Command::Brd, index, 0, 0, data}})));
}

// That field of every frame that waits.
template <class Field>
std::vector<int> Drain(Capture& capture, Field Datagram::*field)
{
    std::vector<int> values;
    // Ends at the first empty frame, so one that is still delayed is left for a later call.
    for (View frame = capture.Receive(); !frame.empty(); frame = capture.Receive())
        values.push_back(Frame{Copy(frame)}.First().*field);
    return values;
}

TEST(SimAdapter, LosesDelaysAndDoublesTheChosenFrames)
{
    Segment segment{Coupler()};
    Adapter adapter("sim0", segment);
    Capture capture;
    ASSERT_TRUE(capture.Open("sim0"));

    segment.Inject(Delay(3ms));
    segment.Inject(LoseAnswer(), {.skip = 1, .count = 2});
    segment.Inject(Duplicate(), {.when = [](const Frame& frame) { return frame.First().index == 4; }});
    const Nanos sent = Now();
    for (uint8_t index = 0; index < 5; ++index)
        Count(capture, index);
    // Frame 0 is held back, 1 and 2 are lost because the loss skips one frame, and 4 comes twice.
    EXPECT_THAT(Drain(capture, &Datagram::index), ElementsAre(3, 4, 4));

    Event().WaitUntil(Clock::now() + 1s, capture.Readable());
    // Exact only because time is virtual here.
    EXPECT_EQ(Now() - sent, 3ms);
    EXPECT_THAT(Drain(capture, &Datagram::index), ElementsAre(0));
    capture.Close();
    EXPECT_EQ(OpenHandles(), 0U);
}

TEST(SimAdapter, RingCarriesFramesRoundOrTurnsThemAtTheBreak)
{
    Segment segment{Coupler(), Coupler(), Coupler()};
    Adapter nearAdapter("near", segment);
    Adapter farAdapter("far", segment, End::Far);
    Capture primary;
    Capture secondary;
    ASSERT_TRUE(primary.Open("near") && secondary.Open("far"));

    Count(primary);
    EXPECT_THAT(Drain(primary, &Datagram::workingCounter), IsEmpty());
    EXPECT_THAT(Drain(secondary, &Datagram::workingCounter), ElementsAre(3));
    // From the far end the frame enters each slave by port 1 and leaves by port 0, so none
    // processes it.
    Count(secondary);
    EXPECT_THAT(Drain(primary, &Datagram::workingCounter), ElementsAre(0));

    segment[2].Unplug();
    Count(primary);
    Count(secondary);
    // The break lies before slave 2. The near frame turns behind slave 1; the far one turns at
    // slave 2 and is processed by 2 and 3 on its way back.
    EXPECT_THAT(Drain(primary, &Datagram::workingCounter), ElementsAre(1));
    EXPECT_THAT(Drain(secondary, &Datagram::workingCounter), ElementsAre(2));
}

} // namespace
} // namespace sim
