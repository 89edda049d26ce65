// The SoE server: reads the name, attribute and value of IDNs and writes their values, in fragments where
// the mailbox is too small. Errors: 0x1001 no such IDN, 0x7002 too short, 0x7003 too long, 0x7004 read only.
#pragma once

#include "tests/sim/mailbox.h"

namespace sim
{

class Soe
{
public:
    explicit Soe(const Device& device);

    // Empty when there is no such IDN.
    Bytes Value(uint8_t drive, uint16_t number) const;
    // Adds the IDN or replaces it.
    void Set(Idn idn);

    // For the firmware.
    Messages Serve(View payload);
    void Reset() { m_fragments.clear(); }

private:
    Messages Read(uint8_t drive, uint8_t elements, uint16_t number) const;
    uint16_t Write(uint8_t drive, uint8_t elements, uint16_t number, const Bytes& value);

    size_t m_fragmentSize;
    std::map<std::pair<uint8_t, uint16_t>, Idn> m_idns;
    Bytes m_fragments;
};

} // namespace sim
