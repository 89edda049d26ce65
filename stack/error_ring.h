// The errors that slaves report through their mailboxes, and the answers that the stack could not use.
// A service only says that it failed; the reason waits here until some thread takes it out (see errors.h).
#pragma once

#include "platform/sync.h"
#include "stack/os.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ravo
{

enum class EcErrorType : uint32_t
{
    SdoAbort = 0,
    Emergency = 1,
    Packet = 3,
    SdoInfo = 4,
    Soe = 8,
    Mailbox = 9
};

// What a CoE emergency carries behind its error code.
struct EcEmergencyData
{
    uint8_t error_register = 0;
    uint8_t data_byte = 0;
    uint16_t word1 = 0;
    uint16_t word2 = 0;
};

struct EcError
{
    EcTime time{};
    bool signal = false; // set while the record is unread
    uint16_t slave = 0;
    uint16_t index = 0; // SoE: the IDN
    uint8_t subindex = 0;
    EcErrorType type = EcErrorType::SdoAbort;
    uint32_t code = 0; // an abort code, or the 16-bit code of the other types
    EcEmergencyData emergency{};
};

// Safe between threads.
class EcErrorRing
{
public:
    static constexpr size_t kCapacity = 64;

    // A full ring drops its oldest record.
    void Push(const EcError& error) noexcept
    {
        const std::scoped_lock lock(m_lock);
        m_slots[m_head] = error;
        m_slots[m_head].signal = true;
        m_head = Next(m_head);
        if (m_head == m_tail)
            m_tail = Next(m_tail);
        m_flag = true;
    }

    // Takes the oldest record; false when there is none.
    bool Pop(EcError& error) noexcept
    {
        const std::scoped_lock lock(m_lock);
        if (m_head == m_tail)
        {
            m_flag = false;
            return false;
        }
        error = m_slots[m_tail];
        m_slots[m_tail].signal = false;
        m_tail = Next(m_tail);
        return true;
    }

    bool Pending() const noexcept
    {
        const std::scoped_lock lock(m_lock);
        return m_head != m_tail;
    }

    // Set by every push, and cleared only by a pop that finds the ring empty. Takes no lock.
    bool Flag() const noexcept { return m_flag; }

private:
    static constexpr size_t kSlots = kCapacity + 1; // one stays free, so that full differs from empty
    static constexpr size_t Next(size_t slot) noexcept { return (slot + 1) % kSlots; }

    mutable platform::Mutex m_lock;
    std::array<EcError, kSlots> m_slots{};
    size_t m_head = 0;
    size_t m_tail = 0;
    std::atomic<bool> m_flag = false;
};

} // namespace ravo
