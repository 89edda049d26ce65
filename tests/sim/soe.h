// The SoE server: reads the name, attribute and value of IDNs and writes their values, in fragments where
// the mailbox is too small. Errors: 0x1001 no such IDN, 0x7002 too short, 0x7003 too long, 0x7004 read only.
// Each fragment of a write but the last names how many are to come; one that miscounts them fails it as too
// short or too long.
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
    void Reset()
    {
        m_fragments.clear();
        m_toCome.reset();
    }

private:
    Messages Read(uint8_t drive, uint8_t elements, uint16_t number) const;
    uint16_t Write(uint8_t drive, uint8_t elements, uint16_t number, const Bytes& value);

    size_t m_fragmentSize;
    std::map<std::pair<uint8_t, uint16_t>, Idn> m_idns;
    Bytes m_fragments;
    std::optional<uint16_t> m_toCome; // as the last fragment of a write named it
};

} // namespace sim
