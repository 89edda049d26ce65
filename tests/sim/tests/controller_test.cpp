/*
 * Sends single hand-made datagrams to simulated EtherCAT slaves and checks working counters,
 * register contents and states. Tests add devices to the segment first, and the order of adding
 * gives the positions, counted from 1. Those that need a configured device start from StartSafeOp,
 * which sets up the sync managers and FMMUs; the others write the registers themselves. Request
 * yields the AL status and its code, so (0x11, 0x12) means INIT with the error bit set and code
 * 0x12.
 */
#include "platform/clock.h"
#include "tests/sim/tests/by_hand.h"

namespace sim
{
namespace
{

using namespace std::chrono_literals;
using ravo::platform::SleepFor;
using Ports = std::array<uint32_t, 4>;

class SimController : public ByHand
{
protected:
    // From the arrival at port 0; 0 for a port without a link.
    Ports ReceiveTimes(int position)
    {
        // A slave answers when the address it sees is 0, and each slave passed adds 1, so position
        // 3 needs -2. The 16 bytes are four 32-bit receive times, one per port.
        const Bytes times = Send(Command::Aprd, 1 - position, 0x0900, Bytes(16)).data;
        Ports ports{};
        for (size_t port = 1; port < ports.size(); ++port)
        {
            if (const auto time = Get<uint32_t>(times, 4 * port); time != 0)
                ports[port] = time - Get<uint32_t>(times);
        }
        return ports;
    }

    // Puts four output bits at logical bits 6 to 9, across a byte boundary, and three input bits
    // at 12 to 14. The sync managers and FMMUs must be set before Request(4), which is refused
    // without them; in PRE-OP the LRW still has to count 0.
    void StartSafeOp(Device device = IoModule(4, 3).WithLoopback().WithFirmware())
    {
        segment.Add(device);
        SetSyncManager(0, 0x1000, 1, 0x64);
        SetSyncManager(1, 0x1200, 1, 0x20);
        SetFmmu(0, 6, 4, 0x1000, 2);
        SetFmmu(1, 12, 3, 0x1200, 1);
        Request(2);
        EXPECT_EQ(Send(Command::Lrw, 0, 0, Bytes(2)).count, 0);
        EXPECT_EQ(Request(4), std::pair(4, 0));
    }
};

TEST_F(SimController, CountsEachAddressingModeAsHardwareDoes)
{
    segment.Add(Coupler(), 2);
    segment.Add(Coupler().WithoutDc().WithAlias(7));
    // Address -1 reaches slave 2 and -2 slave 3; -3 would need a fourth. The broadcast read ORs
    // the three registers: 0 | 0x1234 | 0x4001 = 0x5235, low byte first.
    EXPECT_EQ(Send(Command::Apwr, -1, 0x0010, {0x34, 0x12}).count, 1);
    EXPECT_EQ(Send(Command::Apwr, -2, 0x0010, {0x01, 0x40}).count, 1);
    EXPECT_EQ(Send(Command::Aprd, -3, 0x0010, Bytes(2)).count, 0);
    EXPECT_EQ(Send(Command::Brd, 0, 0x0010, Bytes(2)).data, (Bytes{0x35, 0x52}));
    // In a read-write command the read adds 1 and the write 2, hence 3. With FRMW the addressed
    // slave reads and the other two write, 1 each, which is again 3 and carries the 9 to slave 3.
    EXPECT_EQ(Send(Command::Fprw, 0x1234, 0x0F80, {9}).count, 3);
    EXPECT_EQ(Send(Command::Frmw, 0x1234, 0x0F80, {0}).count, 3);
    EXPECT_EQ(segment[3].Register<uint8_t>(0x0F80), 9);
    EXPECT_EQ(Send(Command::Bwr, 0, 0x0130, {8}).count, 0) << "read only";
    EXPECT_EQ(Send(Command::Bwr, 0, 0x0900, Bytes(4)).count, 2) << "one has no clock";

    EXPECT_EQ(Send(Command::Fprd, 7, 0x0000, Bytes(1)).count, 0);
    Send(Command::Bwr, 0, 0x0103, {1});
    EXPECT_EQ(Send(Command::Fprd, 7, 0x0000, Bytes(1)).count, 1);
}

TEST_F(SimController, PadsAndMarksAnswersAndDestroysMalformedFrames)
{
    segment.Add(Coupler());
    const Bytes data(2);
    const Bytes frame = MakeFrame({{Command::Brd, 0, 0, 0, data}});
    const Frame answer = segment.Ask(frame);
    EXPECT_EQ(answer.bytes.size(), 60U);
    EXPECT_EQ(answer.bytes[6], frame[6] | 0x02);

    // The length of the frame, the length of the datagram, and the flag for another one.
    for (const auto& [at, bits] : {std::pair(14, 0x01), std::pair(22, 0x01), std::pair(23, 0x80)})
    {
        Bytes wrong = frame;
        wrong[at] ^= bits;
        EXPECT_THAT(segment.Ask(wrong).bytes, testing::IsEmpty()) << at;
    }
    EXPECT_EQ(segment.MalformedFrameCount(), 3U);
}

TEST_F(SimController, LatchesReceiveTimesAlongBranches)
{
    segment.Add(Coupler());
    segment.Add(Coupler().WithParent(1, 3).WithCable(100ns));
    segment.Add(Coupler().WithCable(30ns));
    segment.Add(Coupler().WithParent(1, 1).WithCable(500ns));
    Send(Command::Bwr, 0, 0x0900, Bytes(4));
    // The frame leaves slave 1 by port 3 before port 1. It is back at port 3 after 2 * (100 + 30)
    // = 260 ns and at port 1 after another 2 * 500, at 1260. One way to slave 4 is 260 + 500 =
    // 760.
    EXPECT_EQ(ReceiveTimes(1), (Ports{0, 1260, 0, 260}));
    EXPECT_EQ(ReceiveTimes(2), (Ports{0, 60, 0, 0}));
    EXPECT_EQ(segment.DelayTo(4), 760ns);
    EXPECT_EQ(Read(0x0111, 1).data, Bytes{0x9A});

    segment[2].Unplug();
    // Port 3 loses its link bit 0x80 and gets the closed-loop bit 0x40. Slave 3 hung behind slave
    // 2, so slaves 1 and 4 are left to count.
    EXPECT_EQ(Read(0x0111, 1).data, Bytes{0x5A});
    EXPECT_EQ(Send(Command::Brd, 0, 0, Bytes(1)).count, 2);
    segment[1].PowerOff();
    EXPECT_EQ(Read(0, 1).count, -1);
}

TEST_F(SimController, EepromIsBusyRefusesAndHasOneOwner)
{
    Slave& slave = segment.Add(Coupler().WithIdentity(0x11223344, 1));
    const auto command = [&](const Bytes& block)
    {
        Write(0x0502, block);
        SleepFor(1ms);
        return Get<uint16_t>(Read(0x0502, 2).data);
    };

    Write(0x0502, {0x00, 0x01, 0x08, 0, 0, 0});
    EXPECT_EQ(Read(0x0502, 2).data, (Bytes{0x00, 0x81}));
    EXPECT_EQ(command({0x00, 0x01, 0x0A, 0, 0, 0}), 0) << "a second command is dropped";
    EXPECT_EQ(Read(0x0508, 8).data, (Bytes{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));

    EXPECT_EQ(command({0x00, 0x02, 0x20, 0, 0, 0}), 0x4000) << "no write enable";
    slave.Eeprom().Nack(0x20, 1);
    EXPECT_EQ(command({0x01, 0x02, 0x20, 0, 0, 0}), 0x2000);
    EXPECT_EQ(slave.Eeprom().Word(0x20), 0);
    EXPECT_EQ(command({0x01, 0x02, 0x20, 0, 0, 0}), 0);
    // The write command brought no data, so the word stored is what the earlier read left in the
    // data register: 44 33, which is 0x3344. The attempt before used up the single Nack.
    EXPECT_EQ(slave.Eeprom().Word(0x20), 0x3344);

    Write(0x0500, {1});
    Write(0x0500, {0});
    EXPECT_EQ(Write(0x0502, {0x00, 0x01}), 0) << "only force takes it back";
    Write(0x0500, {2});
    EXPECT_EQ(Write(0x0502, {0x00, 0x01}), 1);
}

TEST_F(SimController, RefusesIllegalStepsAndWrongSyncManagers)
{
    segment.Add(IoModule(16, 8).WithMailbox(kCoe));
    EXPECT_EQ(Request(0x04), std::pair(0x11, 0x11));
    EXPECT_EQ(Request(0x02), std::pair(0x11, 0x11)) << "not acknowledged";
    EXPECT_EQ(Request(0x15), std::pair(0x11, 0x12));
    EXPECT_EQ(Request(0x13), std::pair(0x11, 0x13));
    SetSyncManager(0, 0x1000, 128, 0x26);
    SetSyncManager(1, 0x1080, 128, 0x26);
    EXPECT_EQ(Request(0x12), std::pair(0x11, 0x16));
    SetSyncManager(1, 0x1080, 128, 0x22);
    EXPECT_EQ(Request(0x12), std::pair(0x02, 0));

    EXPECT_EQ(Request(0x08), std::pair(0x12, 0x11));
    SetSyncManager(2, 0x1100, 3, 0x64);
    EXPECT_EQ(Request(0x14), std::pair(0x12, 0x1D));
    SetSyncManager(2, 0x1100, 2, 0x64);
    EXPECT_EQ(Request(0x14), std::pair(0x12, 0x1E));
    SetSyncManager(3, 0x1300, 1, 0x20);
    // The codes show the order of the checks: sync manager of the outputs, then of the inputs,
    // then the FMMU of the outputs, then of the inputs. A wrong setting hides the ones after it.
    EXPECT_EQ(Request(0x14), std::pair(0x12, 0x1D)) << "no FMMU takes the outputs";
    SetFmmu(0, 0, 16, 0x1100, 1);
    EXPECT_EQ(Request(0x14), std::pair(0x12, 0x1D)) << "it reads them";
    SetFmmu(0, 0, 16, 0x1100, 2);
    EXPECT_EQ(Request(0x14), std::pair(0x12, 0x1E)) << "nor the inputs";
    SetFmmu(1, 16, 8, 0x1300, 1);
    EXPECT_EQ(Request(0x14), std::pair(0x04, 0));

    Write(0x0806, {0});
    EXPECT_EQ(segment[1].State(), 0x11);
}

TEST_F(SimController, MapsSingleBitsAndShowsOutputsOnlyInOp)
{
    StartSafeOp();
    EXPECT_EQ(Request(8).first, 4) << "no outputs yet";
    // The request for OP is still pending and these first outputs complete it. They were taken in
    // SAFE-OP, so the device does not show them.
    EXPECT_EQ(Send(Command::Lrw, 0, 0, {0xFF, 0xFF}).count, 3);
    EXPECT_EQ(segment[1].State(), 8);
    EXPECT_EQ(segment[1].Outputs(), Bytes{0});

    // Logical bits 6 to 9 of 7F FF are 1, 0, 1, 1, so the outputs become 0x0D. The inputs still
    // mirror the old outputs, 0, which turns FF into 8F; the next read finds the low three bits of
    // 0x0D at bits 4 to 6 of its byte, 0x50.
    EXPECT_EQ(Send(Command::Lrw, 0, 0, {0x7F, 0xFF}).data, (Bytes{0x7F, 0x8F}));
    EXPECT_EQ(segment[1].Outputs(), Bytes{0x0D});
    EXPECT_EQ(Send(Command::Lrd, 1, 0, {0}).data, Bytes{0x50});
    EXPECT_EQ(Send(Command::Lwr, 0, 0, Bytes(2)).count, 1);
    EXPECT_EQ(Send(Command::Lrw, 2, 0, Bytes(2)).count, 0);
}

TEST_F(SimController, WatchdogMakesOutputsSafe)
{
    StartSafeOp();
    Send(Command::Lwr, 0, 0, Bytes(2));
    Request(8);
    Send(Command::Lwr, 0, 0, {0xFF, 0xFF});
    SleepFor(99ms);
    EXPECT_EQ(segment[1].Outputs(), Bytes{0x0F});
    SleepFor(2ms);
    // 101 ms without outputs have run the watchdog out. The inputs still count 1, but the outputs
    // are refused, so the 2 for the write is missing.
    EXPECT_EQ(Send(Command::Lrw, 0, 0, {0xFF, 0xFF}).count, 1);
    EXPECT_EQ(Request(8), std::pair(0x14, 0x1B));
    EXPECT_EQ(segment[1].Outputs(), Bytes{0});

    Write(0x0420, {0, 0});
    EXPECT_EQ(Request(0x18), std::pair(8, 0));
    SleepFor(10s);
    EXPECT_EQ(segment[1].State(), 8);
}

TEST_F(SimController, AnErrorLetsOnlyInitPassUntilItIsAcknowledged)
{
    StartSafeOp();
    segment[1].DropTo(kSafeOp, 0x1B);
    for (const uint8_t control : {0x02, 0x04, 0x08})
        EXPECT_EQ(Request(control), std::pair(0x14, 0x1B)) << int{control};
    EXPECT_EQ(Request(0x12), std::pair(0x02, 0));

    EXPECT_EQ(Request(0x04), std::pair(0x04, 0));
    segment[1].DropTo(kSafeOp, 0x1B);
    EXPECT_EQ(Request(0x01), std::pair(0x01, 0));
}

// Of what a slave records for tests, it keeps the latest only, so that a long run costs no more memory.
TEST_F(SimController, KeepsTheLatestOfItsHistories)
{
    Slave& slave = segment.Add(IoModule(4, 3));
    for (int step = 0; step < 4200; ++step)
    {
        Write(0x0806, {0});
        Request(step % 2 == 0 ? 2 : 1);
    }
    // This is the activation byte of sync manager 3. The last pass of the loop, step 4199, asked
    // for INIT, so the entry must carry that state although PRE-OP follows.
    Write(0x0800 + 8 * 3 + 6, {0});
    Request(2);

    const std::vector<uint16_t> states = slave.StateHistory();
    EXPECT_EQ(states.size(), 4096U);
    EXPECT_EQ(states.back(), kPreOp);
    const std::vector<SyncManagerWrite> writes = slave.SyncManagerWrites();
    EXPECT_EQ(writes.size(), 4096U);
    EXPECT_EQ(writes.back(), (SyncManagerWrite{3, kInit}));

    slave.ClearHistories();
    EXPECT_THAT(slave.StateHistory(), testing::IsEmpty());
    EXPECT_THAT(slave.SyncManagerWrites(), testing::IsEmpty());
}

TEST_F(SimController, SomeKeepCountingTheirOutputsInError)
{
    Device device = IoModule(4, 3).WithLoopback().WithFirmware();
    device.keepsOutputsInError = true;
    StartSafeOp(device);
    segment[1].DropTo(kSafeOp, 0x1B);
    EXPECT_EQ(Send(Command::Lrw, 0, 0, {0xFF, 0xFF}).count, 3);
    EXPECT_EQ(Request(0x18), std::pair(8, 0));
    EXPECT_EQ(segment[1].Outputs(), Bytes{0}) << "none taken in SAFE-OP";
}

} // namespace
} // namespace sim
