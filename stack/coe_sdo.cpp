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

// The toggle tells only neighbouring segments apart, so the slave's counter is asked as well.
bool HasSegmentResponse(const MailboxDialog& mailbox, uint8_t specifier, uint8_t toggle) noexcept
{
    const MailboxMessage& answer = mailbox.Answer();
    return IsResponse(answer, specifier) && (answer.Get<uint8_t>(kCommandAt) & kToggle) == toggle &&
           !mailbox.MissedMessage();
}

// Fills the rest of `data`, which has the size that the slave announced.
int32_t UploadSegments(MailboxDialog& mailbox, Entry entry, Bytes data, size_t& size) noexcept
{
    for (uint8_t toggle = 0;; toggle ^= kToggle)
    {
        const int32_t wkc = mailbox.Exchange(Request(kUploadSegmentRequest | toggle, entry).PadTo(kDataAt));
        if (wkc <= 0)
            return wkc;
        const MailboxMessage& answer = mailbox.Answer();
        if (!HasSegmentResponse(mailbox, kUploadSegmentResponse, toggle))
            return RejectAnswer(mailbox, entry);

        const auto command = answer.Get<uint8_t>(kCommandAt);
        const bool last = (command & kLastSegment) != 0;
        ConstBytes segment = answer.From(kSegmentDataAt);
        if (last && segment.size() == kShortSegmentBytes)
            segment =
                segment.first(kShortSegmentBytes - (command >> kSegmentUnusedShift & kSegmentUnusedMask));
        if (!Fits(data.size(), size, segment.size()))
            return RejectSize(mailbox, entry);
        size += CopyBytes(Slice(data, size), segment);

        if (last && size == data.size())
        {
            mailbox.Settle();
            return wkc;
        }
        if (last || segment.empty())
            return RejectAnswer(mailbox, entry);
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
    const int32_t wkc = mailbox.Exchange(
        Request(kUploadRequest | (completeAccess ? kCompleteAccess : 0), entry).PadTo(kDataAt));
    if (wkc <= 0)
        return wkc;
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsResponse(answer, kUploadResponse) || !Names(answer, entry))
        return RejectAnswer(mailbox, entry);

    const auto command = answer.Get<uint8_t>(kCommandAt);
    const bool expedited = (command & kExpedited) != 0;
    const size_t completeSize =
        expedited ? kExpeditedBytes - (command >> kExpeditedUnusedShift & kExpeditedUnusedMask)
                  : answer.Get<uint32_t>(kValueAt);
    if (answer.Size() < (expedited ? kValueAt + completeSize : kDataAt))
        return RejectAnswer(mailbox, entry);

    mailbox.Settle();
    if (completeSize > data.size())
        return RejectSize(mailbox, entry);
    data = data.first(completeSize);
    size = CopyBytes(data, answer.From(expedited ? kValueAt : kDataAt));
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
    const ConstBytes first = expedited ? data : Slice(data, 0, mailbox.WriteLength() - kDataAt);
    int32_t wkc = mailbox.Exchange(expedited ? ExpeditedDownload(entry, data)
                                             : NormalDownload(entry, completeAccess, data.size(), first));
    if (wkc <= 0)
        return wkc;
    if (!IsResponse(mailbox.Answer(), kDownloadResponse) || !Names(mailbox.Answer(), entry))
        return RejectAnswer(mailbox, {index, subindex});

    ConstBytes rest = Slice(data, first.size());
    for (uint8_t toggle = 0; !rest.empty(); toggle ^= kToggle)
    {
        const ConstBytes segment = Slice(rest, 0, mailbox.WriteLength() - kSegmentDataAt);
        rest = Slice(rest, segment.size());
        wkc = mailbox.Exchange(DownloadSegment(segment, rest.empty(), toggle));
        if (wkc <= 0)
            return wkc;
        if (!HasSegmentResponse(mailbox, kDownloadSegmentResponse, toggle))
            return RejectAnswer(mailbox, {index, subindex});
    }
    mailbox.Settle();
    return wkc;
}

} // namespace ravo
