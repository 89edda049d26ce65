#include "stack/coe_sdo_info.h"

#include "stack/coe_message.h"
#include "stack/errors.h"

#include <utility>

namespace ravo
{
namespace
{

enum class Opcode : uint8_t
{
    ListRequest = 1,
    ListResponse = 2,
    ObjectRequest = 3,
    ObjectResponse = 4,
    EntryRequest = 5,
    EntryResponse = 6,
    Error = 7
};

constexpr size_t kOpcodeAt = 8;
constexpr uint8_t kOpcodeMask = 0x7F;
constexpr size_t kFragmentsLeftAt = 10;
constexpr size_t kBodyAt = 12; // starts with the list type, the object's index or the abort code

constexpr uint16_t kAllObjects = 1;
constexpr size_t kFirstIndexAt = 14; // in the first fragment of a list
constexpr int kMaxFragments = 129;
constexpr uint32_t kAbortListTooLong = 0x0F000000;

constexpr size_t kObjectDataTypeAt = 14;
constexpr size_t kObjectMaxSubindexAt = 16;
constexpr size_t kObjectCodeAt = 17;
constexpr size_t kObjectNameAt = 18;

constexpr uint8_t kValueInfo = 7; // access rights, category and whether it can be mapped
constexpr size_t kEntrySubindexAt = 14;
constexpr size_t kEntryValueInfoAt = 15;
constexpr size_t kEntryDataTypeAt = 16;
constexpr size_t kEntryBitLengthAt = 18;
constexpr size_t kEntryAccessAt = 20;
constexpr size_t kEntryNameAt = 22;

MailboxMessage Request(Opcode opcode) noexcept
{
    return MailboxMessage(CoeService::SdoInfo).Put(opcode).PadTo(kBodyAt);
}

bool IsAnswer(const MailboxMessage& answer, Opcode opcode, size_t leastBytes) noexcept
{
    return answer.Is(CoeService::SdoInfo) && answer.Size() >= leastBytes &&
           (answer.Get<uint8_t>(kOpcodeAt) & kOpcodeMask) == static_cast<uint8_t>(opcode);
}

// Fragments that are left unread stay owed.
bool SettleIfLast(MailboxDialog& mailbox) noexcept
{
    const bool last = mailbox.Answer().Get<uint16_t>(kFragmentsLeftAt) == 0;
    if (last)
        mailbox.Settle();
    return last;
}

int32_t RejectAnswer(MailboxDialog& mailbox, uint16_t index, uint8_t subindex) noexcept
{
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsAnswer(answer, Opcode::Error, kBodyAt))
        return sdo::RejectAnswer(mailbox, {index, subindex});
    ec_sdoinfo_error(mailbox.Context(), mailbox.Slave(), index, subindex, answer.Get<uint32_t>(kBodyAt));
    mailbox.Settle();
    return 0;
}

EcName NameOf(ConstBytes text) noexcept
{
    EcName name{};
    CopyBytes(BytesOf(name).first(name.size() - 1), text);
    return name;
}

// False when not all of them fit.
bool AppendIndexes(EcObjDictList& list, ConstBytes indexes) noexcept
{
    for (size_t at = 0; Fits(indexes.size(), at, sizeof(uint16_t)); at += sizeof(uint16_t))
    {
        if (list.entries == EcObjDictList::kCapacity)
            return false;
        list.index[list.entries++] = LoadLe<uint16_t>(indexes, at);
    }
    return true;
}

} // namespace

int32_t ec_od_list_read(EcContext& ctx, uint16_t slave, EcObjDictList& list) noexcept
{
    list.slave = slave;
    list.entries = 0;
    MailboxDialog mailbox(ctx, slave, kTimeoutMailboxReceive);
    if (!sdo::Begin(mailbox))
        return 0;

    bool overflowed = false;
    uint16_t left = UINT16_MAX;
    for (int fragment = 0; fragment < kMaxFragments; ++fragment)
    {
        const bool first = fragment == 0;
        const int32_t wkc =
            first ? mailbox.Exchange(Request(Opcode::ListRequest).Put(kAllObjects)) : mailbox.Receive();
        if (wkc <= 0)
            return wkc;
        const MailboxMessage& answer = mailbox.Answer();
        const size_t indexesAt = first ? kFirstIndexAt : kBodyAt;
        const uint16_t leftBefore = std::exchange(left, answer.Get<uint16_t>(kFragmentsLeftAt));
        if (!IsAnswer(answer, Opcode::ListResponse, indexesAt) || left > leftBefore ||
            mailbox.MissedMessage())
            return RejectAnswer(mailbox, 0, 0);

        if (!AppendIndexes(list, answer.From(indexesAt)) && !overflowed)
        {
            overflowed = true;
            ec_sdoinfo_error(ctx, slave, 0, 0, kAbortListTooLong);
        }
        if (SettleIfLast(mailbox))
            return wkc;
    }
    return RejectAnswer(mailbox, 0, 0);
}

int32_t ec_od_desc_read(EcContext& ctx, uint16_t item, EcObjDictList& list) noexcept
{
    if (item >= EcObjDictList::kCapacity)
        return 0;
    list.data_type[item] = 0;
    list.object_code[item] = 0;
    list.max_subindex[item] = 0;
    list.name[item] = {};
    MailboxDialog mailbox(ctx, list.slave, kTimeoutMailboxReceive);
    if (!sdo::Begin(mailbox))
        return 0;

    const uint16_t index = list.index[item];
    const int32_t wkc = mailbox.Exchange(Request(Opcode::ObjectRequest).Put(index));
    if (wkc <= 0)
        return wkc;
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsAnswer(answer, Opcode::ObjectResponse, kObjectNameAt) || answer.Get<uint16_t>(kBodyAt) != index)
        return RejectAnswer(mailbox, index, 0);

    SettleIfLast(mailbox);
    list.data_type[item] = answer.Get<uint16_t>(kObjectDataTypeAt);
    list.max_subindex[item] = answer.Get<uint8_t>(kObjectMaxSubindexAt);
    list.object_code[item] = answer.Get<uint8_t>(kObjectCodeAt);
    list.name[item] = NameOf(answer.From(kObjectNameAt));
    return wkc;
}

int32_t ec_oe_read_one(EcContext& ctx, uint16_t item, uint8_t subindex, const EcObjDictList& list,
                       EcObjEntryList& entries) noexcept
{
    MailboxDialog mailbox(ctx, list.slave, kTimeoutMailboxReceive);
    if (item >= EcObjDictList::kCapacity || !sdo::Begin(mailbox))
        return 0;

    const uint16_t index = list.index[item];
    const int32_t wkc =
        mailbox.Exchange(Request(Opcode::EntryRequest).Put(index).Put(subindex).Put(kValueInfo));
    if (wkc <= 0)
        return wkc;
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsAnswer(answer, Opcode::EntryResponse, kEntryNameAt) || answer.Get<uint16_t>(kBodyAt) != index ||
        answer.Get<uint8_t>(kEntrySubindexAt) != subindex)
        return RejectAnswer(mailbox, index, subindex);

    SettleIfLast(mailbox);
    ++entries.entries;
    entries.value_info[subindex] = answer.Get<uint8_t>(kEntryValueInfoAt);
    entries.data_type[subindex] = answer.Get<uint16_t>(kEntryDataTypeAt);
    entries.bit_length[subindex] = answer.Get<uint16_t>(kEntryBitLengthAt);
    entries.access[subindex] = answer.Get<uint16_t>(kEntryAccessAt);
    entries.name[subindex] = NameOf(answer.From(kEntryNameAt));
    return wkc;
}

int32_t ec_oe_read_all(EcContext& ctx, uint16_t item, const EcObjDictList& list,
                       EcObjEntryList& entries) noexcept
{
    entries.entries = 0;
    if (item >= EcObjDictList::kCapacity)
        return 0;

    const MailboxDialog mailbox(ctx, list.slave, kTimeoutMailboxReceive);
    int32_t wkc = 0;
    for (unsigned subindex = 0; subindex <= list.max_subindex[item]; ++subindex)
    {
        wkc = ec_oe_read_one(ctx, item, static_cast<uint8_t>(subindex), list, entries);
        if (wkc <= 0 && mailbox.AnswerOwed())
            break; // not refused but lost: a later success must not hide the gap
    }
    return wkc;
}

} // namespace ravo
