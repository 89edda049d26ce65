#include "stack/frame.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr size_t kFirstLengthWord = kFrameDatagrams + kDatagramLength;

bool OnlyReads(EcCommand command) noexcept
{
    using enum EcCommand;
    return command == Nop || command == Aprd || command == Fprd || command == Brd || command == Lrd;
}

// Every slave that such a datagram passes adds one to its address.
bool CountsSlaves(EcCommand command) noexcept
{
    using enum EcCommand;
    return command == Aprd || command == Apwr || command == Armw || command == Brd || command == Bwr;
}

// Slaves pass the data of a write on as it is, which tells two writes to one register apart.
bool EchoesData(EcCommand command, ConstBytes answer, ConstBytes sent) noexcept
{
    using enum EcCommand;
    if (command != Apwr && command != Fpwr && command != Bwr)
        return true;
    const size_t at = kFrameDatagrams + kDatagramData;
    const size_t length = LoadLe<uint16_t>(sent, kFirstLengthWord) & kLengthMask;
    return std::ranges::equal(Slice(answer, at, length), Slice(sent, at, length));
}

// Writes a datagram at `offset` and ends the frame behind it.
bool PutDatagram(EcFrame& frame, size_t offset, EcCommand command, uint8_t index, bool more, uint16_t adp,
                 uint16_t ado, ConstBytes data) noexcept
{
    if (!Fits(frame.buffer.size(), offset + kDatagramOverhead, data.size()))
        return false;

    const Bytes datagram = Bytes(frame.buffer).subspan(offset);
    StoreLe<EcCommand>(datagram, kDatagramCommand, command);
    StoreLe<uint8_t>(datagram, kDatagramIndex, index);
    StoreLe<uint16_t>(datagram, kDatagramAdp, adp);
    StoreLe<uint16_t>(datagram, kDatagramAdo, ado);
    StoreLe<uint16_t>(datagram, kDatagramLength,
                      static_cast<uint16_t>(data.size() | (more ? kDatagramMore : 0)));
    StoreLe<uint16_t>(datagram, kDatagramIrq, 0);
    ec_dgram_copy_data(datagram.subspan(kDatagramData, data.size()), command, data);
    StoreLe<uint16_t>(datagram, kDatagramData + data.size(), 0);

    frame.length = offset + kDatagramOverhead + data.size();
    StoreLe<uint16_t>(frame.buffer, kFrameEcatHeader,
                      static_cast<uint16_t>(kEcatTypeDatagrams | (frame.length - kFrameDatagrams)));
    return true;
}

} // namespace

void ec_nic_init_header(EcFrame& frame) noexcept
{
    const auto start = frame.buffer.begin();
    std::fill(start, start + kFrameSource, uint8_t{0xFF});
    std::fill(start + kFrameSource, start + kFrameEtherType, uint8_t{0x01});
    StoreLe<uint16_t>(frame.buffer, kFrameEtherType, ec_host_to_net16(kEtherTypeEcat));
}

void ec_dgram_copy_data(Bytes area, EcCommand command, ConstBytes data) noexcept
{
    if (OnlyReads(command))
        std::fill(area.begin(), area.end(), uint8_t{0});
    else
        CopyBytes(area, data);
}

bool ec_dgram_setup(EcFrame& frame, EcCommand command, uint8_t index, uint16_t adp, uint16_t ado,
                    ConstBytes data) noexcept
{
    frame.length = 0;
    return PutDatagram(frame, kFrameDatagrams, command, index, false, adp, ado, data);
}

uint16_t ec_dgram_append(EcFrame& frame, EcCommand command, uint8_t index, bool more, uint16_t adp,
                         uint16_t ado, ConstBytes data) noexcept
{
    const size_t offset = frame.length;
    if (offset == 0 || !PutDatagram(frame, offset, command, index, more, adp, ado, data))
        return 0;

    StoreLe<uint16_t>(frame.buffer, kFirstLengthWord,
                      LoadLe<uint16_t>(frame.buffer, kFirstLengthWord) | kDatagramMore);
    return static_cast<uint16_t>(offset + kDatagramData - kFrameEcatHeader);
}

bool IsAnswerTo(ConstBytes answer, ConstBytes sent) noexcept
{
    const auto same = [&](size_t offset, uint16_t mask = 0xFFFF)
    { return ((LoadLe<uint16_t>(answer, offset) ^ LoadLe<uint16_t>(sent, offset)) & mask) == 0; };

    const auto command = LoadLe<EcCommand>(sent, kFrameDatagrams + kDatagramCommand);
    return answer.size() >= sent.size() && same(kFrameEtherType) && same(kFrameEcatHeader) &&
           command == LoadLe<EcCommand>(answer, kFrameDatagrams + kDatagramCommand) &&
           same(kFirstLengthWord, kLengthMask) && same(kFrameDatagrams + kDatagramAdo) &&
           (CountsSlaves(command) || same(kFrameDatagrams + kDatagramAdp)) &&
           EchoesData(command, answer, sent);
}

} // namespace ravo
