// Where a device wants its sync managers: what its EEPROM says and what its firmware insists on.
#pragma once

#include "tests/sim/device.h"

#include <array>

namespace sim
{

constexpr size_t kSyncManagers = 8;

// Numbered as in the EEPROM and in object 0x1C00.
enum class Use : uint8_t
{
    None,
    WriteMailbox,
    ReadMailbox,
    Outputs,
    Inputs
};

struct Channel
{
    Use use = Use::None;
    uint16_t start = 0;
    uint16_t size = 0;

    uint8_t Control() const;
    bool IsMailbox() const { return use == Use::WriteMailbox || use == Use::ReadMailbox; }
};

struct Layout
{
    explicit Layout(const Device& device);

    uint8_t SyncManagerOf(const Pdo& pdo, Use use) const;
    // Sync manager 0 or 1, in BOOT or in the other states.
    const Channel& MailboxChannel(size_t number, bool boot) const;

    std::vector<Channel> channels; // by sync manager
    std::array<Channel, 2> bootChannels{};
    uint8_t usualOutputs = 0;
    uint8_t usualInputs = 0;
    size_t memorySize = 0;
};

size_t BitsOf(const std::vector<PdoEntry>& entries);
uint16_t DataTypeOf(uint16_t given, size_t bits);

} // namespace sim
