// Ethernet frames and the EtherCAT datagrams in them.
#pragma once

#include "tests/sim/bytes.h"
#include "tests/sim/world.h"

#include <functional>

namespace sim
{

enum class Command : uint8_t
{
    Nop,
    Aprd,
    Apwr,
    Aprw,
    Fprd,
    Fpwr,
    Fprw,
    Brd,
    Bwr,
    Brw,
    Lrd,
    Lwr,
    Lrw,
    Armw,
    Frmw
};

struct Datagram
{
    Command command = Command::Nop;
    uint8_t index = 0;
    uint16_t address = 0; // position or station
    uint16_t offset = 0;  // register
    View data{};          // points into the frame
    uint16_t workingCounter = 0;
    size_t at = 0; // where its header lies in the frame

    static constexpr size_t kHeaderSize = 10;

    uint32_t LogicalAddress() const { return address | uint32_t{offset} << 16; }
    bool IsLogical() const { return command >= Command::Lrd && command <= Command::Lrw; }
};

struct Frame
{
    Bytes bytes{}; // from the Ethernet header on
    Nanos time{};

    static constexpr size_t kMinSize = 60;
    static constexpr size_t kMaxSize = 1514;

    bool IsEtherCat() const;

    // Fills the list, which is empty when the lengths in the frame do not add up.
    void Parse(std::vector<Datagram>& datagrams) const;
    std::vector<Datagram> Datagrams() const;

    // A NOP when there is none.
    Datagram First() const;

    // Stores the fields that slaves change.
    void Update(const Datagram& datagram);
};

// A well-formed frame of these datagrams.
Bytes MakeFrame(std::initializer_list<Datagram> datagrams);

// Filters look at a frame as the master sent it; these, at its first datagram.
using FrameFilter = std::function<bool(const Frame&)>;
bool IsProcessData(const Frame& frame);
FrameFilter Is(Command command);
FrameFilter Is(Command command, uint16_t offset);

} // namespace sim
