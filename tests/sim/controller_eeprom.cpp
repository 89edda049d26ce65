// The controller's EEPROM interface: ownership, commands, and their busy time and errors.
#include "tests/sim/controller.h"

namespace sim
{
namespace
{

constexpr uint8_t kOfferedToFirmware = 0x01;
constexpr uint8_t kTakenByForce = 0x02;

// The low byte of the control register.
constexpr uint8_t kReads8Bytes = 0x40;
// The high byte.
constexpr size_t kStatus = reg::kEepromControl + 1;
constexpr uint8_t kCommandMask = 0x07;
constexpr uint8_t kRead = 0x01;
constexpr uint8_t kWrite = 0x02;
constexpr uint8_t kReload = 0x04;
constexpr uint8_t kNotLoaded = 0x18; // wrong checksum, and so no configuration
constexpr uint8_t kCommandError = 0x20;
constexpr uint8_t kWriteNotEnabled = 0x40;
constexpr uint8_t kBusy = 0x80;

constexpr size_t kConfigurationWords = 8;
constexpr size_t kAliasAt = 8;
constexpr size_t kChecksumAt = 14;

} // namespace

bool Controller::MasterHasEeprom() const
{
    // Bit 0 of either register keeps the master out. Writing 1 to kEepromConfig sets it in both.
    // Writing 0 afterwards clears only the first, so the master gets the EEPROM back only with a
    // write of 2, which clears both.
    return ((m_memory[reg::kEepromConfig] | m_memory[reg::kEepromPdiAccess]) & 1) == 0;
}

bool Controller::WriteEepromRegister(size_t address, uint8_t value)
{
    if (address == reg::kEepromConfig)
    {
        // The firmware takes the EEPROM when offered, and gives it back only to force.
        m_memory[address] = value & (kOfferedToFirmware | kTakenByForce);
        if (m_memory[address] != 0)
            m_memory[reg::kEepromPdiAccess] = (value & kTakenByForce) != 0 ? 0 : 1;
        return true;
    }
    // False counts as a byte not written, so without ownership the address, data and command bytes
    // are all refused.
    if (address == reg::kEepromPdiAccess || !MasterHasEeprom())
        return false;
    // A busy interface takes the bytes and drops them.
    if (address >= reg::kEepromAddress && !m_eepromCommand)
        m_memory[address] = value;
    return true;
}

void Controller::StartEepromCommand(uint8_t control, bool writeEnabled, Nanos now)
{
    const uint8_t command = control & kCommandMask;
    uint8_t& status = m_memory[kStatus];
    // The errors of the last command go, the checksum bits stay. Command codes are compared whole,
    // so 3, read and write at once, ends in kCommandError, while 0 just clears the errors.
    status &= kNotLoaded;
    if (command == kWrite && !writeEnabled)
        status |= kWriteNotEnabled;
    else if (command == kRead || command == kWrite || command == kReload)
    {
        status |= kBusy | command;
        m_eepromCommand = command;
        m_eepromWork.Start(now, command == kWrite ? m_device.eepromWriteTime : m_device.eepromReadTime);
    }
    else if (command != 0)
        status |= kCommandError;
}

void Controller::FinishEepromCommand(Nanos now)
{
    // No timer ends a command: RefreshRegisters and WriteRegisters call this first, and the work
    // is done here once its time is over.
    if (!m_eepromCommand || !m_eepromWork.IsOver(now))
        return;

    const auto word = Get<uint32_t>(m_memory, reg::kEepromAddress);
    auto outcome = Eeprom::Outcome::Done;
    if (m_eepromCommand == kRead)
        outcome = m_eeprom.Read(word, Memory().subspan(reg::kEepromData, m_device.eepromReads8Bytes ? 8 : 4));
    else if (m_eepromCommand == kWrite)
        outcome = m_eeprom.Write(word, Get<uint16_t>(m_memory, reg::kEepromData));
    else
        LoadConfiguration();
    // The command stays set and the status busy, so the next call tries again.
    if (outcome == Eeprom::Outcome::Busy)
        return;

    m_eepromCommand.reset();
    // A reload has just set or cleared the kNotLoaded bits in LoadConfiguration, so they are kept
    // while the busy bit and the command code go.
    m_memory[kStatus] =
        (m_memory[kStatus] & kNotLoaded) | (outcome == Eeprom::Outcome::Nack ? kCommandError : 0);
}

void Controller::LoadConfiguration()
{
    std::array<uint8_t, 2 * kConfigurationWords> words{};
    for (size_t word = 0; word < kConfigurationWords; ++word)
        Put(words, 2 * word, m_eeprom.Word(word));

    const bool sound = words[kChecksumAt] == SiiChecksum(words);
    m_memory[reg::kEepromControl] = m_device.eepromReads8Bytes ? kReads8Bytes : 0;
    m_memory[kStatus] = sound ? 0 : kNotLoaded;
    // A wrong checksum leaves the PDI control and alias registers at their former values, which
    // are 0 when PowerOn has just cleared the memory.
    if (!sound)
        return;
    Put(m_memory, reg::kPdiControl, Get<uint16_t>(words));
    Put(m_memory, reg::kAlias, Get<uint16_t>(words, kAliasAt));
}

} // namespace sim
