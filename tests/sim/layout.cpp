/*
 * Works out which sync managers a device uses and where in its memory each buffer lies. The Layout
 * constructor picks the usual sync managers, adds up the PDO bits on each, then places the buffers
 * one behind another and sizes the memory to hold them. The other methods only look up what it
 * left behind.
 */
#include "tests/sim/layout.h"

#include <array>

namespace sim
{
namespace
{

constexpr size_t kFirstAddress = 0x1000;
constexpr size_t kPage = 0x100;
constexpr size_t kRamStep = 0x1000;
constexpr size_t kAddressSpace = 0x10000;
constexpr size_t kBuffers = 3; // process data take three times their size

size_t RoundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

bool TakesUsual(const std::vector<Pdo>& pdos)
{
    return std::any_of(pdos.begin(), pdos.end(),
                       [](const Pdo& pdo) { return pdo.syncManager == Pdo::kUsual; });
}

} // namespace

uint8_t Channel::Control() const
{
    // By use. Mode and direction in the low half; interrupt and, for outputs, watchdog in the high half.
    constexpr std::array<uint8_t, 5> kControls{0x00, 0x26, 0x22, 0x64, 0x20};
    return kControls.at(static_cast<size_t>(use));
}

Layout::Layout(const Device& device)
{
    // Without a mailbox, outputs take sync manager 0 and inputs 1, or 0 when no output PDO asks
    // for the usual one.
    usualInputs = TakesUsual(device.rxPdos) ? 1 : 0;
    if (device.protocols != 0)
    {
        channels = {{Use::WriteMailbox, 0, device.writeMailboxSize},
                    {Use::ReadMailbox, 0, device.readMailboxSize},
                    {Use::Outputs},
                    {Use::Inputs}};
        usualOutputs = 2;
        usualInputs = 3;
    }

    std::array<size_t, kSyncManagers> bits{};
    for (const Use use : {Use::Outputs, Use::Inputs})
    {
        for (const Pdo& pdo : use == Use::Outputs ? device.rxPdos : device.txPdos)
        {
            const size_t number = SyncManagerOf(pdo, use);
            if (number >= kSyncManagers)
                continue;
            // PDOs on one sync manager share its buffer, so the size comes from the running sum:
            // 12 and 6 bits make 18, hence 3 bytes.
            bits[number] += BitsOf(pdo.entries);
            // Numbers skipped over stay Use::None and get no memory.
            channels.resize(std::max(channels.size(), number + 1));
            channels[number] = {use, 0, static_cast<uint16_t>((bits[number] + 7) / 8)};
        }
    }

    size_t next = kFirstAddress;
    for (size_t number = 0; number < channels.size(); ++number)
    {
        Channel& channel = channels[number];
        if (channel.use == Use::None)
            continue;
        const auto given = device.syncManagerStarts.find(number);
        const size_t usual = channel.IsMailbox() ? next : RoundUp(next, kPage);
        channel.start = given != device.syncManagerStarts.end() ? given->second : usual;
        // The spare page is room for a larger mapping.
        const size_t room = channel.IsMailbox() ? channel.size : kBuffers * channel.size + kPage;
        // A given start may lie below what is already placed, so next must not move back. Outputs
        // of 10 bytes at 0x1000 take 30 + 256 bytes, which puts next at 0x111E and usual inputs at
        // 0x1200.
        next = std::max(next, channel.start + room);
    }
    // Only now do the mailboxes have their starts, so this copy can't be made earlier.
    if (device.protocols != 0)
        bootChannels = {channels[0], channels[1]};
    if (const std::optional<MailboxPlace>& boot = device.bootMailbox)
    {
        bootChannels = {Channel{Use::WriteMailbox, boot->writeStart, boot->writeSize},
                        Channel{Use::ReadMailbox, boot->readStart, boot->readSize}};
        next = std::max(
            {next, size_t{boot->writeStart} + boot->writeSize, size_t{boot->readStart} + boot->readSize});
    }
    // The added 1 makes an end of exactly 0x2000 round up to 0x3000.
    memorySize = std::min(RoundUp(next + 1, kRamStep), kAddressSpace);
}

const Channel& Layout::MailboxChannel(size_t number, bool boot) const
{
    return boot ? bootChannels.at(number) : channels.at(number);
}

uint8_t Layout::SyncManagerOf(const Pdo& pdo, Use use) const
{
    if (pdo.syncManager != Pdo::kUsual)
        return pdo.syncManager;
    return use == Use::Outputs ? usualOutputs : usualInputs;
}

size_t BitsOf(const std::vector<PdoEntry>& entries)
{
    size_t bits = 0;
    for (const PdoEntry& entry : entries)
        bits += entry.bits;
    return bits;
}

uint16_t DataTypeOf(uint16_t given, size_t bits)
{
    constexpr uint16_t kBit1 = 0x30;
    constexpr std::array<std::pair<size_t, uint16_t>, 6> kUnsigned{
        {{1, 0x01}, {8, 0x05}, {16, 0x06}, {24, 0x16}, {32, 0x07}, {64, 0x1B}}};

    if (given != kUnsignedOfItsSize)
        return given;
    for (const auto& [size, type] : kUnsigned)
    {
        if (size == bits)
            return type;
    }
    // 3 bits give 0x32, and 48 bits become an octet string. A single bit never gets here, since
    // the table has it.
    return bits > 0 && bits < 8 ? kBit1 + bits - 1 : kOctetString;
}

} // namespace sim
