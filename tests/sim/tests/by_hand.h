// A segment worked with hand-made frames, one datagram at a time.
#pragma once

#include "tests/sim/sim.h"

#include <gmock/gmock.h>

namespace sim
{

// Each call sends one frame and has its answer on return, so a test can check every step by
// itself.
class ByHand : public testing::Test
{
protected:
    struct Reply
    {
        int count; // the working counter; -1 without an answer
        Bytes data;
    };

    // The address is signed for the sake of position addressing, where each slave adds one and the
    // one that finds 0 is meant: 0 is the first slave, -1, sent as 0xFFFF, the second.
    Reply Send(Command command, int address, uint16_t offset, const Bytes& data)
    {
        const Frame answer =
            segment.Ask(MakeFrame({{command, 0, static_cast<uint16_t>(address), offset, data}}));
        if (answer.bytes.empty())
            return {-1, {}};
        return {answer.First().workingCounter, Copy(answer.First().data)};
    }

    // These serve the first slave.
    Reply Read(uint16_t offset, size_t size) { return Send(Command::Aprd, 0, offset, Bytes(size)); }
    int Write(uint16_t offset, const Bytes& data) { return Send(Command::Apwr, 0, offset, data).count; }

    void SetSyncManager(int number, uint16_t start, uint16_t size, uint8_t control)
    {
        // The settings can be written only while the sync manager is off, so its enable byte, the
        // seventh of eight, is cleared first.
        Write(0x0806 + 8 * number, {0});
        Write(0x0800 + 8 * number, Join({Le<uint16_t>(start), Le<uint16_t>(size), {control, 0, 1, 0}}));
    }

    void SetFmmu(int number, uint32_t firstBit, uint32_t bits, uint16_t physical, uint8_t type)
    {
        // Needs at least one bit. From bit 4, 12 bits end at bit 15: 2 bytes, start bit 4, end bit
        // 7.
        const uint32_t lastBit = firstBit + bits - 1;
        Write(0x0600 + 16 * number, Join({Le<uint32_t>(firstBit / 8),
                                          Le<uint16_t>(lastBit / 8 - firstBit / 8 + 1),
                                          Le<uint8_t>(firstBit % 8),
                                          Le<uint8_t>(lastBit % 8),
                                          Le<uint16_t>(physical),
                                          {0, type, 1}}));
    }

    // The AL status and its code afterwards.
    std::pair<int, int> Request(uint8_t control)
    {
        Write(0x0120, {control, 0});
        // Six bytes reach from the status at 0x0130 to its code at 0x0134.
        const Bytes status = Read(0x0130, 6).data;
        return {Get<uint16_t>(status), Get<uint16_t>(status, 4)};
    }

    // Needs an empty segment, as the writes go to the first slave. Both mailboxes, the second
    // right behind the first, are set before PRE-OP is requested.
    Slave& StartMailbox(const Device& device)
    {
        Slave& slave = segment.Add(device);
        SetSyncManager(0, 0x1000, device.writeMailboxSize, 0x26);
        SetSyncManager(1, 0x1000 + device.writeMailboxSize, device.readMailboxSize, 0x22);
        EXPECT_EQ(Request(2), std::pair(2, 0));
        return slave;
    }

    Segment segment;
};

} // namespace sim
