/*
 * Holds the image as bytes but addresses it in 16-bit words. Read and Write first ask Try whether
 * a planted flaw applies; only a command without one moves data and is counted. The flaws stay in
 * a list until Heal, and the first that matches decides.
 */
#include "tests/sim/eeprom.h"

namespace sim
{

Bytes Eeprom::Image() const
{
    const auto lock = Lock();
    return m_image;
}

void Eeprom::SetImage(Bytes image)
{
    const auto lock = Lock();
    m_image = std::move(image);
}

uint16_t Eeprom::Word(uint32_t word) const
{
    const auto lock = Lock();
    return Get<uint16_t>(m_image, OffsetOf(word));
}

void Eeprom::SetWord(uint32_t word, uint16_t value)
{
    const auto lock = Lock();
    Put(m_image, OffsetOf(word), value);
}

void Eeprom::Nack(uint32_t word, size_t times)
{
    const auto lock = Lock();
    // Goes behind the earlier flaws, so it takes effect on a word only when those that match it
    // are used up.
    m_flaws.push_back({word, times, Outcome::Nack, false});
}

void Eeprom::NackWrites(uint32_t word, size_t times)
{
    const auto lock = Lock();
    m_flaws.push_back({word, times, Outcome::Nack, true});
}

void Eeprom::StayBusy(uint32_t word)
{
    const auto lock = Lock();
    m_flaws.push_back({word, SIZE_MAX, Outcome::Busy, false});
}

void Eeprom::Heal()
{
    const auto lock = Lock();
    m_flaws.clear();
}

size_t Eeprom::ReadCount() const
{
    const auto lock = Lock();
    return m_reads;
}

size_t Eeprom::WriteCount() const
{
    const auto lock = Lock();
    return m_writes;
}

Eeprom::Outcome Eeprom::Read(uint32_t word, std::span<uint8_t> data)
{
    const Outcome outcome = Try(word, data.size() / 2, false);
    if (outcome != Outcome::Done)
        return outcome;
    // Each word wraps by itself: four words read from 62 in a 128-byte image are 62, 63, 0 and 1.
    for (size_t at = 0; at < data.size(); at += 2)
        Put(data, at, Word(word + at / 2));
    ++m_reads;
    return outcome;
}

Eeprom::Outcome Eeprom::Write(uint32_t word, uint16_t value)
{
    const Outcome outcome = Try(word, 1, true);
    if (outcome != Outcome::Done)
        return outcome;
    SetWord(word, value);
    ++m_writes;
    return outcome;
}

Eeprom::Outcome Eeprom::Try(uint32_t word, size_t words, bool write)
{
    for (Flaw& flaw : m_flaws)
    {
        // The unsigned difference checks both ends at once. Four words from 8 touch a flaw at 10,
        // as 2 < 4, but not one at 7, where the difference wraps to UINT32_MAX.
        const bool touched = flaw.word == kAnyWord || flaw.word - word < words;
        if (touched && flaw.times > 0 && (write || !flaw.writesOnly))
        {
            --flaw.times;
            return flaw.outcome;
        }
    }
    return Outcome::Done;
}

size_t Eeprom::OffsetOf(uint32_t word) const
{
    // In a 256-byte image word 130 becomes word 2, at byte 4. The minimum of 1 avoids a division
    // by zero when the image is empty.
    return word % std::max<size_t>(m_image.size() / 2, 1) * 2;
}

uint8_t SiiChecksum(View image)
{
    constexpr size_t kCoveredBytes = 14;
    constexpr uint8_t kPolynomial = 0x07;

    uint8_t sum = 0xFF;
    for (const uint8_t byte : Part(image, 0, kCoveredBytes))
    {
        // A CRC-8, highest bit first. When the top bit is set, 0x80 shifts to 0x100, and the
        // polynomial and the cast make it 0x07.
        sum ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            sum = static_cast<uint8_t>(sum << 1 ^ ((sum & 0x80) != 0 ? kPolynomial : 0));
    }
    return sum;
}

} // namespace sim
