#include "slave/held_eeprom.h"

#include "stack/datagram.h"
#include "stack/eeprom.h"

namespace ravo
{
namespace
{

// When a slave drops out, those behind it move up: its position may now be another device's.
bool IsAtItsPosition(uint16_t slave, int32_t timeoutUs)
{
    uint16_t station = 0;
    const auto read = [&]
    { return ec_dgram_aprd(PositionAddress(slave), kRegStationAddress, BytesOf(station), timeoutUs); };
    return UntilAnswered(read) > 0 && (station == 0 || station == ec_slave_table[slave].station_address);
}

} // namespace

HeldEeprom::HeldEeprom(uint16_t slave, int32_t registerTimeoutUs) noexcept
    : m_lock(LockSlave(ec_default_context, slave)), m_position(PositionAddress(slave))
{
    if (!IsSlave(ec_default_context, slave) || !IsAtItsPosition(slave, registerTimeoutUs))
        return;

    for (const uint8_t owner : {kEepromForceMaster, kEepromToMaster})
    {
        const auto write = [&]
        { return ec_dgram_apwr(m_position, kRegEepromConfig, BytesOf(owner), registerTimeoutUs); };
        if (UntilAnswered(write) <= 0)
            return;
    }
    // Otherwise a reconfiguration would think that it need not hand the EEPROM back.
    ec_slave_table[slave].eeprom_pdi_owned = false;

    uint16_t status = 0;
    if (UntilAnswered(
            [&]
            { return ec_dgram_aprd(m_position, kRegEepromControl, BytesOf(status), registerTimeoutUs); }) > 0)
        m_bytesPerRead = (status & kEepromReads8Bytes) != 0 ? 8 : 4;
}

bool HeldEeprom::Read(size_t wordAddress, Bytes data) const noexcept
{
    if (m_bytesPerRead == 0 || !Fits(kEepromBytes, 2 * wordAddress, data.size()))
        return false;
    for (size_t done = 0; done < data.size(); done += m_bytesPerRead)
    {
        const auto value =
            ec_eeprom_read_ap(m_position, static_cast<uint16_t>(wordAddress + done / 2), kTimeoutEeprom);
        if (!value)
            return false;
        CopyBytes(Slice(data, done, m_bytesPerRead), BytesOf(*value));
    }
    return true;
}

bool HeldEeprom::Write(size_t wordAddress, uint16_t value) const noexcept
{
    return m_bytesPerRead != 0 && wordAddress < kEepromBytes / 2 &&
           ec_eeprom_write_ap(m_position, static_cast<uint16_t>(wordAddress), value, kTimeoutEeprom);
}

} // namespace ravo
