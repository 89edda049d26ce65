// The layout of an EtherCAT frame: an Ethernet header, the EtherCAT header, and one or more datagrams.
#pragma once

#include "common/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravo
{

enum class EcCommand : uint8_t
{
    Nop = 0,
    Aprd = 1, // by position
    Apwr = 2,
    Fprd = 4, // by station address
    Fpwr = 5,
    Brd = 7, // to all slaves
    Bwr = 8,
    Lrd = 10, // by logical address
    Lwr = 11,
    Lrw = 12,
    Armw = 13, // one slave reads, the others write
    Frmw = 14
};

// Offsets in a frame. The Ethernet header is big-endian, all the rest little-endian.
constexpr size_t kFrameSource = 6;
constexpr size_t kFrameSourceWord = 8;
constexpr size_t kFrameEtherType = 12;
constexpr size_t kFrameEcatHeader = 14;
constexpr size_t kFrameDatagrams = 16;
constexpr size_t kMaxFrameBytes = 1514; // without the checksum, which the adapter adds

// Offsets in a datagram. The working counter follows the data.
constexpr size_t kDatagramCommand = 0;
constexpr size_t kDatagramIndex = 1;
constexpr size_t kDatagramAdp = 2;
constexpr size_t kDatagramAdo = 4;
constexpr size_t kDatagramLength = 6;
constexpr size_t kDatagramIrq = 8;
constexpr size_t kDatagramData = 10;
constexpr size_t kDatagramOverhead = kDatagramData + sizeof(uint16_t);
constexpr size_t kMaxDatagramBytes = kMaxFrameBytes - kFrameDatagrams - kDatagramOverhead;

// An answer is kept from its EtherCAT header on. This is where its first datagram's data lies.
constexpr size_t kAnswerData = kFrameDatagrams - kFrameEcatHeader + kDatagramData;

constexpr uint16_t kEtherTypeEcat = 0x88A4;
constexpr uint16_t kEcatTypeDatagrams = 0x1000; // in the EtherCAT header
constexpr uint16_t kLengthMask = 0x07FF;        // in that header and in a datagram's length word
constexpr uint16_t kDatagramMore = 0x8000;

// The middle of the source address tells the two frames on a redundant ring apart.
constexpr uint16_t kSourcePrimary = 0x0101;
constexpr uint16_t kSourceRedundant = 0x0404;

using EcFrameBuffer = std::array<uint8_t, kMaxFrameBytes>;

// A frame to be sent, from its Ethernet header on.
struct EcFrame
{
    EcFrameBuffer buffer{};
    size_t length = 0;

    ConstBytes View() const noexcept { return {buffer.data(), length}; }
};

constexpr uint16_t ec_host_to_net16(uint16_t value) noexcept
{
    return static_cast<uint16_t>(value << 8 | value >> 8);
}

constexpr uint16_t ec_net_to_host16(uint16_t value) noexcept
{
    return ec_host_to_net16(value);
}

// A logical address fills both address fields of a datagram.
constexpr uint16_t LogicalAdp(uint32_t address) noexcept
{
    return static_cast<uint16_t>(address);
}

constexpr uint16_t LogicalAdo(uint32_t address) noexcept
{
    return static_cast<uint16_t>(address >> 16);
}

// Writes the Ethernet header.
void ec_nic_init_header(EcFrame& frame) noexcept;

// Fills a datagram's data area: with zeros for a command that only reads, else with `data`.
void ec_dgram_copy_data(Bytes area, EcCommand command, ConstBytes data) noexcept;

// Makes a datagram the frame's only one. False, with the frame left empty, when it does not fit.
bool ec_dgram_setup(EcFrame& frame, EcCommand command, uint8_t index, uint16_t adp, uint16_t ado,
                    ConstBytes data) noexcept;

// Adds a datagram; `more` says that yet another will follow. Returns the offset of its data in the answer,
// or 0, with the frame unchanged, when it does not fit.
uint16_t ec_dgram_append(EcFrame& frame, EcCommand command, uint8_t index, bool more, uint16_t adp,
                         uint16_t ado, ConstBytes data) noexcept;

// Whether `answer` is the whole of `sent`, come back: the same but for what slaves change on the way.
bool IsAnswerTo(ConstBytes answer, ConstBytes sent) noexcept;

} // namespace ravo
