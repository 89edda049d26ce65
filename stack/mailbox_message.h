// One mailbox message: a header of six bytes and the bytes of its protocol. A request is put together field
// by field, in the order of the wire; an answer is read by offsets that count from the start of the header.
#pragma once

#include "common/bytes.h"
#include "stack/mailbox.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ravo
{

enum class MailboxType : uint8_t
{
    ErrorReply = 0,
    Coe = 3,
    Foe = 4,
    Soe = 5
};

enum class CoeService : uint8_t
{
    Emergency = 1,
    SdoRequest = 2,
    SdoResponse = 3,
    TxPdo = 4,
    RxPdo = 5,
    TxPdoRequest = 6,
    SdoInfo = 8
};

class MailboxMessage
{
public:
    static constexpr size_t kHeaderBytes = 6;
    static constexpr size_t kCoeHeaderEnd = 8;

    MailboxMessage() = default;
    explicit MailboxMessage(MailboxType type) noexcept { m_bytes[kTypeAt] = static_cast<uint8_t>(type); }
    explicit MailboxMessage(CoeService service, uint16_t number = 0) noexcept
        : MailboxMessage(MailboxType::Coe)
    {
        Put(static_cast<uint16_t>(static_cast<unsigned>(service) << kServiceShift | (number & kNumberMask)));
    }

    template <Scalar T>
    MailboxMessage& Put(T value) noexcept
    {
        return PutBytes(BytesOf(value));
    }

    MailboxMessage& PutBytes(ConstBytes bytes) noexcept
    {
        const size_t end = Size();
        return SetSize(end + CopyBytes(Slice(Bytes(m_bytes), end), bytes));
    }

    // Fills a shorter message up with zeros.
    MailboxMessage& PadTo(size_t size) noexcept { return SetSize(std::max(size, Size())); }

    void SetCounter(uint8_t counter) noexcept
    {
        m_bytes[kTypeAt] = static_cast<uint8_t>((m_bytes[kTypeAt] & kTypeMask) | counter << kCounterShift);
    }

    // With the header, and as the header states it.
    size_t Size() const noexcept { return kHeaderBytes + LoadLe<uint16_t>(m_bytes); }
    uint8_t Counter() const noexcept { return m_bytes[kTypeAt] >> kCounterShift & kCounterMask; }

    bool Is(MailboxType type) const noexcept
    {
        return (m_bytes[kTypeAt] & kTypeMask) == static_cast<uint8_t>(type);
    }
    bool Is(CoeService service) const noexcept
    {
        return Is(MailboxType::Coe) &&
               Get<uint16_t>(kHeaderBytes) >> kServiceShift == static_cast<int>(service);
    }

    // Neither reaches beyond the message: a field that it is too short for reads as 0.
    ConstBytes From(size_t offset) const noexcept
    {
        return Slice(Slice(ConstBytes(m_bytes), 0, Size()), offset);
    }
    template <Scalar T>
    T Get(size_t offset) const noexcept
    {
        return LoadLe<T>(From(offset));
    }

    EcMbxBuf& Buffer() noexcept { return m_bytes; }
    const EcMbxBuf& Buffer() const noexcept { return m_bytes; }

private:
    static constexpr size_t kTypeAt = 5;
    static constexpr uint8_t kTypeMask = 0x0F;
    static constexpr int kCounterShift = 4;
    static constexpr uint8_t kCounterMask = 0x07;
    static constexpr int kServiceShift = 12;
    static constexpr uint16_t kNumberMask = 0x01FF;

    MailboxMessage& SetSize(size_t size) noexcept
    {
        StoreLe<uint16_t>(m_bytes, 0, static_cast<uint16_t>(size - kHeaderBytes));
        return *this;
    }

    EcMbxBuf m_bytes{};
};

} // namespace ravo
