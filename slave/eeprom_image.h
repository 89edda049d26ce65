// The bytes of an EEPROM image file, by address. An Intel HEX file may leave gaps.
#pragma once

#include "common/bytes.h"

#include <algorithm>
#include <vector>

namespace ravo
{

class EepromImage
{
public:
    void Put(size_t address, ConstBytes data)
    {
        if (data.empty())
            return;
        m_bytes.resize(std::max(m_bytes.size(), address + data.size()));
        m_covered.resize(m_bytes.size());
        CopyBytes(Slice(Bytes(m_bytes), address), data);
        for (size_t i = 0; i < data.size(); ++i)
            m_covered[address + i] = true;
    }

    // From address 0 to the last byte that the image covers, with zeros in the gaps.
    ConstBytes Contents() const noexcept { return m_bytes; }

    bool Covers(size_t address) const noexcept { return address < m_covered.size() && m_covered[address]; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<bool> m_covered;
};

} // namespace ravo
