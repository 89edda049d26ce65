/*
 * Answers SoE requests from a map of IDNs with drive and number as the key. Serve takes the header
 * apart and either has Read build the response, split to fit the mailbox, or gathers the fragments
 * of a write and gives Write the whole value. Between fragments the state is the bytes so far and
 * the count that the last one named; a request other than a write discards both.
 */
#include "tests/sim/soe.h"

#include <bit>

namespace sim
{
namespace
{

// The opcode of a response is that of its request plus one.
constexpr uint8_t kOpcodeMask = 0x07;
constexpr uint8_t kRead = 1;
constexpr uint8_t kWrite = 3;
constexpr uint8_t kIncomplete = 0x08;
constexpr uint8_t kFailed = 0x10;
// The drive takes the top three bits of the first byte, above the opcode and the two flags: an
// incomplete write to drive 2 starts with 0x40 | 0x08 | 3 = 0x4B.
constexpr unsigned kDriveShift = 5;
constexpr size_t kHeaderSize = 4;

constexpr uint8_t kName = 0x02;
constexpr uint8_t kAttribute = 0x04;
constexpr uint8_t kValue = 0x40;

constexpr uint16_t kNoSuchIdn = 0x1001;
constexpr uint16_t kTooShort = 0x7002;
constexpr uint16_t kTooLong = 0x7003;
constexpr uint16_t kReadOnly = 0x7004;
constexpr uint16_t kNoSuchElement = 0x800A;

// The number is the IDN, or in an incomplete fragment the count of those to come. A failed
// response carries its error code as the data.
Bytes Response(uint8_t flags, uint8_t drive, uint8_t elements, uint16_t number, View data = {})
{
    return Message(
        MailboxType::Soe,
        Join({Le<uint8_t>(flags | drive << kDriveShift), {elements}, Le<uint16_t>(number), Copy(data)}));
}

uint32_t AttributeOf(const Idn& idn)
{
    constexpr uint32_t kFactorOne = 0x0000'0001;
    constexpr uint32_t kListOfWords = 0x0005'0000;
    constexpr uint32_t kProtected = 0x7000'0000;
    // The length code is the power of two of the size: 2 bytes give 1, 4 give 2 and 8 give 3. A
    // read-only value of 4 bytes thus has the attribute 0x7002'0001.
    const uint32_t length = idn.isList ? kListOfWords : (std::countr_zero(idn.value.size()) & 3) << 16;
    return kFactorOne | length | (idn.writable ? 0 : kProtected);
}

} // namespace

Soe::Soe(const Device& device) : m_fragmentSize(RoomIn(device.readMailboxSize, kHeaderSize))
{
    for (const Idn& idn : device.idns)
        Set(idn);
}

Bytes Soe::Value(uint8_t drive, uint16_t number) const
{
    const auto lock = Lock();
    const auto found = m_idns.find({drive, number});
    return found != m_idns.end() ? found->second.value : Bytes{};
}

void Soe::Set(Idn idn)
{
    const auto lock = Lock();
    const std::pair key(idn.drive, idn.number);
    m_idns[key] = std::move(idn);
}

Messages Soe::Serve(View payload)
{
    if (payload.size() < kHeaderSize)
        return {ErrorReply(kMessageTooShort)};
    const uint8_t opcode = payload[0] & kOpcodeMask;
    const uint8_t drive = payload[0] >> kDriveShift;
    const uint8_t elements = payload[1];
    const auto number = Get<uint16_t>(payload, 2);

    if (opcode != kWrite)
    {
        Reset();
        return opcode == kRead ? Read(drive, elements, number) : Messages{ErrorReply(kUnsupportedService)};
    }
    // The last fragment carries the IDN; each before it, in its place, the number of those to come.
    const bool incomplete = (payload[0] & kIncomplete) != 0;
    const size_t toCome = incomplete ? number : 0;
    // The counts have to fall by one, down to the last fragment, which stands for 0. After a
    // fragment that named 3, only 2 will do: the last fragment at this point gives 1 < 3, too
    // short, and another 3 gives 4, too long.
    if ((incomplete && toCome == 0) || (m_toCome && toCome + 1 != *m_toCome))
    {
        // Read before Reset clears it. A write that has only begun counts as one fragment.
        const size_t announced = m_toCome.value_or(1);
        Reset();
        const uint16_t error = toCome + 1 < announced ? kTooShort : kTooLong;
        return {Response((kWrite + 1) | kFailed, drive, elements, number, Le<uint16_t>(error))};
    }
    Append(m_fragments, Part(payload, kHeaderSize));
    if (incomplete)
    {
        m_toCome = number;
        return {};
    }
    m_toCome.reset();
    // The exchange empties the buffer whether or not the write succeeds, so the next one starts
    // afresh.
    const uint16_t error = Write(drive, elements, number, std::exchange(m_fragments, {}));
    if (error != 0)
        return {Response((kWrite + 1) | kFailed, drive, elements, number, Le<uint16_t>(error))};
    return {Response(kWrite + 1, drive, elements, number)};
}

Messages Soe::Read(uint8_t drive, uint8_t elements, uint16_t number) const
{
    const auto found = m_idns.find({drive, number});
    if (found == m_idns.end() || (elements & ~(kName | kAttribute | kValue)) != 0)
    {
        const uint16_t error = found == m_idns.end() ? kNoSuchIdn : kNoSuchElement;
        return {Response((kRead + 1) | kFailed, drive, elements, number, Le<uint16_t>(error))};
    }

    const Idn& idn = found->second;
    Bytes data;
    // The length stands twice, as the current and the greatest one, ahead of the text.
    if ((elements & kName) != 0)
        data = Join({Le<uint16_t>(idn.name.size()), Le<uint16_t>(idn.name.size()), Text(idn.name)});
    if ((elements & kAttribute) != 0)
        Append(data, Le<uint32_t>(AttributeOf(idn)));
    if ((elements & kValue) != 0)
        Append(data, idn.value);

    // All but the last fragment carry the number of those to come in place of the IDN.
    Messages fragments;
    View rest = data;
    // Data that just fill a fragment need no second one. With room for 100 bytes, 250 go out as
    // 100 naming 2, 100 naming 1, and 50 with the IDN.
    for (; rest.size() > m_fragmentSize; rest = rest.subspan(m_fragmentSize))
    {
        fragments.push_back(Response((kRead + 1) | kIncomplete, drive, elements,
                                     (rest.size() - 1) / m_fragmentSize, rest.first(m_fragmentSize)));
    }
    fragments.push_back(Response(kRead + 1, drive, elements, number, rest));
    return fragments;
}

// The order of the checks decides which error a request with several mistakes gets. Nothing is
// stored unless all of them pass.
uint16_t Soe::Write(uint8_t drive, uint8_t elements, uint16_t number, const Bytes& value)
{
    const auto found = m_idns.find({drive, number});
    if (found == m_idns.end())
        return kNoSuchIdn;
    Idn& idn = found->second;
    if (elements != kValue)
        return kNoSuchElement;
    if (!idn.writable)
        return kReadOnly;
    // Only a list may change its length; another value has to keep the size it was set up with.
    if (!idn.isList && value.size() != idn.value.size())
        return value.size() < idn.value.size() ? kTooShort : kTooLong;
    idn.value = value;
    return 0;
}

} // namespace sim
