/*
 * Reads datagrams out of raw Ethernet bytes, writes back what slaves change and builds new frames.
 * Parse walks the chain of datagrams and notes in each where its header lies; Update relies on
 * that place and on the data's size being as parsed. The data is a view, so a datagram must not
 * outlive the frame's bytes.
 */
#include "tests/sim/frame.h"

namespace sim
{
namespace
{

constexpr size_t kEtherTypeAt = 12;
constexpr size_t kHeaderAt = 14;
constexpr size_t kFirstDatagramAt = 16;
// The wire has 88 A4, which a little-endian read turns around.
constexpr uint16_t kEtherTypeAsStored = 0xA488;
constexpr uint16_t kCarriesDatagrams = 0x1000;
constexpr uint16_t kLengthMask = 0x07FF;
constexpr uint16_t kMoreFollow = 0x8000;

constexpr size_t kAddressAt = 2;
constexpr size_t kOffsetAt = 4;
constexpr size_t kLengthAt = 6;
constexpr size_t kOverhead = Datagram::kHeaderSize + sizeof(uint16_t);

Datagram DatagramAt(View frame, size_t at)
{
    const size_t size = Get<uint16_t>(frame, at + kLengthAt) & kLengthMask;
    return {.command = static_cast<Command>(Get<uint8_t>(frame, at)),
            .index = Get<uint8_t>(frame, at + 1),
            .address = Get<uint16_t>(frame, at + kAddressAt),
            .offset = Get<uint16_t>(frame, at + kOffsetAt),
            .data = Part(frame, at + Datagram::kHeaderSize, size),
            .workingCounter = Get<uint16_t>(frame, at + Datagram::kHeaderSize + size),
            .at = at};
}

} // namespace

bool Frame::IsEtherCat() const
{
    return Get<uint16_t>(bytes, kEtherTypeAt) == kEtherTypeAsStored;
}

void Frame::Parse(std::vector<Datagram>& datagrams) const
{
    datagrams.clear();
    const auto header = Get<uint16_t>(bytes, kHeaderAt);
    // Only the stated length counts, so padding is ignored: a datagram with 2 bytes of data takes
    // 14, end is 30, and the rest of a 60-byte frame is not looked at.
    const size_t end = kFirstDatagramAt + (header & kLengthMask);
    if (!IsEtherCat() || (header & ~kLengthMask) != kCarriesDatagrams || end > bytes.size())
        return;

    size_t at = kFirstDatagramAt;
    bool more = true;
    while (more && at + kOverhead <= end)
    {
        const auto length = Get<uint16_t>(bytes, at + kLengthAt);
        datagrams.push_back(DatagramAt(bytes, at));
        more = (length & kMoreFollow) != 0;
        at += kOverhead + (length & kLengthMask);
    }
    // The chain must end exactly where the header says. A length that overshoots, bytes left over
    // or a follow flag on the last datagram discards the whole list, not just the last entry.
    if (more || at != end)
        datagrams.clear();
}

std::vector<Datagram> Frame::Datagrams() const
{
    std::vector<Datagram> datagrams;
    Parse(datagrams);
    return datagrams;
}

Datagram Frame::First() const
{
    return IsEtherCat() ? DatagramAt(bytes, kFirstDatagramAt) : Datagram{};
}

void Frame::Update(const Datagram& datagram)
{
    Put(bytes, datagram.at + kAddressAt, datagram.address);
    Put(bytes, datagram.at + Datagram::kHeaderSize + datagram.data.size(), datagram.workingCounter);
}

Bytes MakeFrame(std::initializer_list<Datagram> datagrams)
{
    Bytes body;
    for (const Datagram& datagram : datagrams)
    {
        const uint16_t more = &datagram + 1 == datagrams.end() ? 0 : kMoreFollow;
        Append(body, Join({{static_cast<uint8_t>(datagram.command), datagram.index},
                           Le<uint16_t>(datagram.address),
                           Le<uint16_t>(datagram.offset),
                           Le<uint16_t>(datagram.data.size() | more),
                           Le<uint16_t>(0),
                           Copy(datagram.data),
                           Le<uint16_t>(datagram.workingCounter)}));
    }
    // Two datagrams with 4 bytes of data each make a body of 32 bytes and the header 0x1020. Short
    // frames are not padded here.
    return Join({Bytes(6, 0xFF), Bytes(6, 0x10), Le<uint16_t>(kEtherTypeAsStored),
                 Le<uint16_t>(body.size() | kCarriesDatagrams), body});
}

bool IsProcessData(const Frame& frame)
{
    return frame.First().IsLogical();
}

FrameFilter Is(Command command)
{
    // A frame that is not EtherCAT counts as a NOP here, as First gives one.
    return [=](const Frame& frame) { return frame.First().command == command; };
}

FrameFilter Is(Command command, uint16_t offset)
{
    return [=](const Frame& frame)
    {
        const Datagram first = frame.First();
        // For logical commands, offset is the upper half of the address.
        return first.command == command && first.offset == offset;
    };
}

} // namespace sim
