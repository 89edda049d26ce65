// An application's access to one slave's EEPROM. It goes by position, so it also reaches a slave that has
// lost its station address. For as long as the object lives no other thread talks to that EEPROM; afterwards
// the EEPROM stays with the master. The caller holds a SlaveAccess.
#pragma once

#include "common/bytes.h"
#include "platform/sync.h"
#include "ravoswecatengine.h"

#include <mutex>

namespace ravo
{

constexpr size_t kEepromBytes = RAVO_EEPROM_IMAGE_BYTES;

class HeldEeprom
{
public:
    // Takes the EEPROM from the slave's own processor. If that fails, so does every read and write.
    HeldEeprom(uint16_t slave, int32_t registerTimeoutUs) noexcept;

    // Both are false for what ends beyond kEepromBytes. A read that fails may have filled a part of `data`.
    bool Read(size_t wordAddress, Bytes data) const noexcept;
    bool Write(size_t wordAddress, uint16_t value) const noexcept;

private:
    std::scoped_lock<platform::Mutex> m_lock;
    uint16_t m_position;
    size_t m_bytesPerRead = 0; // 0 without access
};

} // namespace ravo
