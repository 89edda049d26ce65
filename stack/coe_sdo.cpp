#include "stack/coe_sdo.h"

#include "stack/coe_message.h"
#include "stack/errors.h"

#include <algorithm>

namespace ravo
{
namespace
{

using namespace sdo;

// A complete access starts at subindex 0 or 1.
Entry EntryToSend(uint16_t index, uint8_t subindex, bool completeAccess) noexcept
{
    return {index, completeAccess ? std::min<uint8_t>(subindex, 1) : subindex};
}

int32_t RejectSize(MailboxDialog& mailbox, Entry entry) noexcept
{
    ec_packet_error(mailbox.Context(), mailbox.Slave(), entry.index, entry.subindex,
                    EcPacketError::DataTooLarge);
    return 0;
}

// A slave keeps a segmented transfer open until its last segment or an abort, and refuses to start another
// meanwhile. An abort has no answer.
void Abort(MailboxDialog& mailbox, Entry entry, uint32_t code) noexcept
{
    mailbox.Post(Request(kAbort, entry).Put(code));
}

enum class Step
{
    Start,
    Segment
};

// One request of a transfer and its answer. A slave that got the request but has not answered in time may
// hold the transfer open. One whose mailbox refused the request never saw it: that leaves nothing open at
// the start, while a transfer under way stays open until the master gives it up.
int32_t Exchange(MailboxDialog& mailbox, Entry entry, const MailboxMessage& request, Step step) noexcept
{
    const int32_t sent = mailbox.Send(request);
    if (sent <= 0)
        return sent;
    const int32_t wkc = mailbox.Receive();
    if (wkc <= 0 && !mailbox.Refused())
        Abort(mailbox, entry, kAbortTimedOut);
    else if (wkc <= 0 && step == Step::Segment)
        Abort(mailbox, entry, kAbortGeneral);
    return wkc;
}

// An answer that the transfer cannot take tells nothing of where the slave stands, so the transfer is aborted
// unless the answer is the slave's own abort. The error ring gets the entry `recorded`.
int32_t GiveUp(MailboxDialog& mailbox, Entry entry, Entry recorded, uint32_t code) noexcept
{
    if (!IsAbortOf(mailbox.Answer(), entry))
        Abort(mailbox, entry, code);
    return RejectAnswer(mailbox, recorded);
}

// What is wrong with the answer to a segment request, as the code to abort with; 0 when nothing is. The
// toggle tells only neighbouring segments apart, so the slave's counter is asked as well.
uint32_t SegmentFault(const MailboxDialog& mailbox, uint8_t specifier, uint8_t toggle) noexcept
{
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsResponse(answer, specifier))
        return kAbortUnknown;
    if ((answer.Get<uint8_t>(kCommandAt) & kToggle) != toggle || mailbox.MissedMessage())
        return kAbortToggle;
    return 0;
}

// Fills the rest of `data`, which has the size that the slave announced.
int32_t UploadSegments(MailboxDialog& mailbox, Entry entry, Bytes data, size_t& size) noexcept
{
    for (uint8_t toggle = 0;; toggle ^= kToggle)
    {
        const int32_t wkc = Exchange(
            mailbox, entry, Request(kUploadSegmentRequest | toggle, entry).PadTo(kDataAt), Step::Segment);
        if (wkc <= 0)
            return wkc;
        if (const uint32_t fault = SegmentFault(mailbox, kUploadSegmentResponse, toggle))
            return GiveUp(mailbox, entry, entry, fault);

        const MailboxMessage& answer = mailbox.Answer();
        const auto command = answer.Get<uint8_t>(kCommandAt);
        const bool last = (command & kLastSegment) != 0;
        ConstBytes segment = answer.From(kSegmentDataAt);
        if (last && segment.size() == kShortSegmentBytes)
            segment =
                segment.first(kShortSegmentBytes - (command >> kSegmentUnusedShift & kSegmentUnusedMask));
        // More bytes than the slave announced: even after a last segment, where it stands is not clear.
        if (!Fits(data.size(), size, segment.size()))
        {
            Abort(mailbox, entry, kAbortTooLong);
            return RejectSize(mailbox, entry);
        }
        size += CopyBytes(Slice(data, size), segment);

        if (last && size == data.size())
        {
            mailbox.Settle();
            return wkc;
        }
        if (last || segment.empty())
            return GiveUp(mailbox, entry, entry, last ? kAbortTooShort : kAbortUnknown);
    }
}

MailboxMessage ExpeditedDownload(Entry entry, ConstBytes data) noexcept
{
    const size_t unused = kExpeditedBytes - data.size();
    const auto command = static_cast<uint8_t>(kDownloadRequest | kExpedited | kSizeIndicated |
                                              unused << kExpeditedUnusedShift);
    return Request(command, entry).PutBytes(data).PadTo(kDataAt);
}

MailboxMessage NormalDownload(Entry entry, bool completeAccess, size_t completeSize,
                              ConstBytes first) noexcept
{
    const uint8_t command = kDownloadRequest | kSizeIndicated | (completeAccess ? kCompleteAccess : 0);
    return Request(command, entry).Put(static_cast<uint32_t>(completeSize)).PutBytes(first);
}

MailboxMessage DownloadSegment(ConstBytes segment, bool last, uint8_t toggle) noexcept
{
    const size_t unused = kShortSegmentBytes - std::min(segment.size(), kShortSegmentBytes);
    const auto command = static_cast<uint8_t>(kDownloadSegmentRequest | toggle |
                                              unused << kSegmentUnusedShift | (last ? kLastSegment : 0));
    return MailboxMessage(CoeService::SdoRequest).Put(command).PutBytes(segment).PadTo(kDataAt);
}

} // namespace

int32_t ec_sdo_upload(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                      Bytes data, size_t& size, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!Begin(mailbox))
        return 0;

    const Entry entry = EntryToSend(index, subindex, completeAccess);
    const int32_t wkc = Exchange(
        mailbox, entry,
        Request(kUploadRequest | (completeAccess ? kCompleteAccess : 0), entry).PadTo(kDataAt), Step::Start);
    if (wkc <= 0)
        return wkc;
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsResponse(answer, kUploadResponse) || !Names(answer, entry))
        return GiveUp(mailbox, entry, entry, kAbortUnknown);

    const auto command = answer.Get<uint8_t>(kCommandAt);
    const bool expedited = (command & kExpedited) != 0;
    const size_t completeSize =
        expedited ? kExpeditedBytes - (command >> kExpeditedUnusedShift & kExpeditedUnusedMask)
                  : answer.Get<uint32_t>(kValueAt);
    if (answer.Size() < (expedited ? kValueAt + completeSize : kDataAt))
        return GiveUp(mailbox, entry, entry, kAbortUnknown);

    mailbox.Settle();
    const ConstBytes first = answer.From(expedited ? kValueAt : kDataAt);
    if (completeSize > data.size())
    {
        // The slave keeps what the first answer did not bring for the segments that would follow.
        if (first.size() < completeSize)
            Abort(mailbox, entry, kAbortNoRoom);
        return RejectSize(mailbox, entry);
    }
    data = data.first(completeSize);
    size = CopyBytes(data, first);
    return size == completeSize ? wkc : UploadSegments(mailbox, entry, data, size);
}

int32_t ec_sdo_download(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                        ConstBytes data, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!Begin(mailbox))
        return 0;

    // An expedited transfer has no way to say "no bytes".
    const bool expedited = !completeAccess && !data.empty() && data.size() <= kExpeditedBytes;
    const Entry entry = EntryToSend(index, subindex, completeAccess);
    const Entry recorded{index, subindex};
    const ConstBytes first = expedited ? data : Slice(data, 0, mailbox.WriteLength() - kDataAt);
    int32_t wkc = Exchange(mailbox, entry,
                           expedited ? ExpeditedDownload(entry, data)
                                     : NormalDownload(entry, completeAccess, data.size(), first),
                           Step::Start);
    if (wkc <= 0)
        return wkc;
    if (!IsResponse(mailbox.Answer(), kDownloadResponse) || !Names(mailbox.Answer(), entry))
        return GiveUp(mailbox, entry, recorded, kAbortUnknown);

    ConstBytes rest = Slice(data, first.size());
    for (uint8_t toggle = 0; !rest.empty(); toggle ^= kToggle)
    {
        const ConstBytes segment = Slice(rest, 0, mailbox.WriteLength() - kSegmentDataAt);
        rest = Slice(rest, segment.size());
        wkc = Exchange(mailbox, entry, DownloadSegment(segment, rest.empty(), toggle), Step::Segment);
        if (wkc <= 0)
            return wkc;
        if (const uint32_t fault = SegmentFault(mailbox, kDownloadSegmentResponse, toggle))
            return GiveUp(mailbox, entry, recorded, fault);
    }
    mailbox.Settle();
    return wkc;
}

} // namespace ravo
