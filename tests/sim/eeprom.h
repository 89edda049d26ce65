// The EEPROM chip of a slave. Addresses beyond its size wrap, as they do on the chip.
#pragma once

#include "tests/sim/device.h"

namespace sim
{

class Eeprom
{
public:
    static constexpr uint32_t kAnyWord = UINT32_MAX;

    explicit Eeprom(Bytes image) : m_image(std::move(image)) {}

    Bytes Image() const;
    void SetImage(Bytes image);
    uint16_t Word(uint32_t word) const;
    void SetWord(uint32_t word, uint16_t value);

    // Commands that touch the word end without acknowledge, the next so many times.
    void Nack(uint32_t word = kAnyWord, size_t times = SIZE_MAX);
    // The same for writes alone.
    void NackWrites(uint32_t word = kAnyWord, size_t times = SIZE_MAX);
    // A command that touches the word keeps the interface busy until Heal.
    void StayBusy(uint32_t word = kAnyWord);
    void Heal();

    // Commands carried out.
    size_t ReadCount() const;
    size_t WriteCount() const;

    // For the controller.
    enum class Outcome
    {
        Done,
        Nack,
        Busy
    };
    Outcome Read(uint32_t word, std::span<uint8_t> data);
    Outcome Write(uint32_t word, uint16_t value);

private:
    struct Flaw
    {
        uint32_t word;
        size_t times;
        Outcome outcome;
        bool writesOnly;
    };

    Outcome Try(uint32_t word, size_t words, bool write);
    size_t OffsetOf(uint32_t word) const;

    Bytes m_image;
    std::vector<Flaw> m_flaws;
    size_t m_reads = 0;
    size_t m_writes = 0;
};

// The checksum that word 7 holds over the words before it.
uint8_t SiiChecksum(View image);

} // namespace sim
