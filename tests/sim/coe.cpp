/*
 * Answers CoE messages from the master. Serve splits off the 2-byte header and goes by its
 * service; SDOs pass on to ServeSdo, which opens, continues or ends the one transfer in
 * m_transfer. An upload is read from the dictionary in one go and then handed out in pieces, while
 * a download is gathered first and written by Commit. Refusals of SDO requests go through Abort,
 * which also closes the transfer, so between messages m_transfer is set only while segments are
 * still expected. The calls that read or change the records from outside take a lock; Serve itself
 * takes none.
 */
#include "tests/sim/coe.h"

#include "tests/sim/records.h"
#include "tests/sim/sdo_codes.h"
#include "tests/sim/sdo_information.h"

namespace sim
{
namespace
{

enum class Service
{
    SdoRequest = 2,
    SdoResponse = 3,
    TxPdo = 4,
    RxPdo = 5,
    TxPdoRequest = 6,
    SdoInformation = 8
};

constexpr size_t kCoeHeaderSize = 2;
// The service is in bits 12 to 15 and the PDO number in the low 9: 0x5001 is RxPdo number 1.
constexpr uint16_t kNumberMask = 0x01FF;

// The first byte of an SDO: what the client asks, what the server answers, and flags.
constexpr uint8_t kSpecifierMask = 0xE0;
// Values repeat, and the kind of message decides which name applies: 0x10 is complete access in a
// start but the toggle in a segment, and 0x01 is size given or last segment.
constexpr uint8_t kDownloadSegment = 0x00;
constexpr uint8_t kDownload = 0x20;
constexpr uint8_t kUpload = 0x40;
constexpr uint8_t kUploadSegment = 0x60;
constexpr uint8_t kAbort = 0x80;
constexpr uint8_t kSegmentDownloaded = 0x20;
constexpr uint8_t kDownloaded = 0x60;
constexpr uint8_t kSizeGiven = 0x01;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kCompleteAccess = 0x10;
constexpr uint8_t kLastSegment = 0x01;
constexpr uint8_t kToggle = 0x10;

constexpr size_t kSdoSize = 8; // at least
constexpr size_t kValueAt = 4;
constexpr size_t kExpeditedRoom = 4;
// What an 8-byte SDO holds after its command byte. Shorter data is padded to this, and the command
// tells by how much.
constexpr size_t kLeastSegmentRoom = 7;

Bytes CoeMessage(Service service, const Bytes& body, uint16_t number = 0)
{
    return Message(MailboxType::Coe,
                   Join({Le<uint16_t>(static_cast<unsigned>(service) << 12 | number), body}));
}

Bytes Response(Bytes sdo)
{
    sdo.resize(std::max(sdo.size(), kSdoSize));
    return CoeMessage(Service::SdoResponse, sdo);
}

Bytes AbortMessage(uint16_t index, uint8_t subindex, uint32_t code)
{
    return CoeMessage(Service::SdoRequest,
                      Join({{kAbort}, Le<uint16_t>(index), {subindex}, Le<uint32_t>(code)}));
}

Bytes TakeFront(Bytes& bytes, size_t size)
{
    // Copied before the erase, because Part only looks into the same storage.
    Bytes front = Copy(Part(bytes, 0, size));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(front.size()));
    return front;
}

} // namespace

Coe::Coe(const Device& device, Dictionary& dictionary)
    : m_dictionary(dictionary), m_mailboxSize(device.readMailboxSize), m_completeAccess(device.completeAccess)
{
}

std::vector<Coe::Download> Coe::Downloads() const
{
    const auto lock = Lock();
    return {m_downloads.begin(), m_downloads.end()};
}

void Coe::ClearDownloads()
{
    const auto lock = Lock();
    Forget(m_downloads);
}

std::optional<Coe::Object> Coe::OpenTransfer() const
{
    const auto lock = Lock();
    if (!m_transfer)
        return std::nullopt;
    return Object{m_transfer->index, m_transfer->subindex};
}

std::vector<Coe::AbortRequest> Coe::AbortRequests() const
{
    const auto lock = Lock();
    return {m_abortRequests.begin(), m_abortRequests.end()};
}

void Coe::ClearAbortRequests()
{
    const auto lock = Lock();
    Forget(m_abortRequests);
}

Bytes Coe::ReceivedPdo(uint16_t number) const
{
    const auto lock = Lock();
    return m_receivedPdos.contains(number) ? m_receivedPdos.at(number) : Bytes{};
}

void Coe::OfferPdo(uint16_t number, Bytes data)
{
    const auto lock = Lock();
    // Serve looks up 9-bit numbers, so an offer above 0x1FF isn't found. An offer stays until it
    // is replaced.
    m_offeredPdos[number] = std::move(data);
}

Messages Coe::Serve(View payload)
{
    if (payload.size() < kCoeHeaderSize)
        return {ErrorReply(kMessageTooShort)};
    const auto header = Get<uint16_t>(payload);
    const uint16_t number = header & kNumberMask;
    const View body = Part(payload, kCoeHeaderSize);

    switch (static_cast<Service>(header >> 12))
    {
    case Service::SdoRequest:
        return ServeSdo(body);
    case Service::SdoInformation:
    {
        // Each answer gets a CoE header of its own, so the header is counted when the room is
        // worked out.
        Messages answers = Inform(m_dictionary, body, RoomIn(m_mailboxSize, kCoeHeaderSize));
        for (Bytes& answer : answers)
            answer = CoeMessage(Service::SdoInformation, answer);
        return answers;
    }
    case Service::RxPdo:
        m_receivedPdos[number] = Copy(body);
        return {};
    case Service::TxPdoRequest:
        if (m_offeredPdos.contains(number))
            return {CoeMessage(Service::TxPdo, m_offeredPdos[number], number)};
        return {AbortMessage(0, 0, sdo::kNoSuchObject)};
    default:
        return {ErrorReply(kUnsupportedService)};
    }
}

Messages Coe::ServeSdo(View sdo)
{
    if (sdo.size() < kSdoSize)
        return {ErrorReply(kMessageTooShort)};
    const uint8_t specifier = sdo[0] & kSpecifierMask;

    if (specifier == kUpload || specifier == kDownload)
    {
        // One transfer at a time: the open one is aborted, and the new request goes unserved.
        if (m_transfer)
            return {Abort(sdo::kUnknownCommand)};
        // Stored before the checks, since Abort takes the object it names from m_transfer.
        m_transfer =
            Transfer{specifier == kUpload, Get<uint16_t>(sdo, 1), sdo[3], (sdo[0] & kCompleteAccess) != 0};
        if (m_transfer->complete && !m_completeAccess)
            return {Abort(sdo::kUnsupportedAccess)};
        return {specifier == kUpload ? StartUpload() : StartDownload(sdo)};
    }
    if (specifier == kAbort)
    {
        // Recorded before the reset, while has_value() can still tell whether a transfer was open.
        // An abort gets no answer.
        Keep(m_abortRequests,
             {{Get<uint16_t>(sdo, 1), sdo[3]}, Get<uint32_t>(sdo, kValueAt), m_transfer.has_value()});
        m_transfer.reset();
        return {};
    }
    if (!m_transfer || specifier != (m_transfer->upload ? kUploadSegment : kDownloadSegment))
        return {Abort(sdo::kUnknownCommand)};
    // The expected toggle runs 0x00, 0x10, 0x00 and so on, so a segment sent twice ends the
    // transfer.
    if ((sdo[0] & kToggle) != m_transfer->toggle)
        return {Abort(sdo::kToggleNotAlternated)};
    return {m_transfer->upload ? UploadSegment() : DownloadSegment(sdo)};
}

Bytes Coe::StartUpload()
{
    Transfer& transfer = *m_transfer;
    const uint32_t code =
        m_dictionary.Read(transfer.index, transfer.subindex, transfer.complete, transfer.data);
    if (code != 0)
        return Abort(code);

    const size_t size = transfer.data.size();
    // Two bits count the unused bytes, which can express 1 to 4 bytes of data but not 0, so an
    // empty value goes as a normal upload of size 0. Two bytes give the command 0x40 + 0x01 + 0x02
    // + (2 << 2) = 0x4B.
    const bool expedited = size > 0 && size <= kExpeditedRoom;
    Bytes sdo =
        transfer.Head(kUpload | kSizeGiven | (expedited ? kExpedited | (kExpeditedRoom - size) << 2 : 0));
    if (!expedited)
        Append(sdo, Le<uint32_t>(size));
    // Unlike the others, this message may have no room for data.
    const size_t room = RoomIn(m_mailboxSize, kCoeHeaderSize + kSdoSize - 1) - 1;
    Append(sdo, TakeFront(transfer.data, expedited ? size : room));
    // Nothing is left when the value fitted into this first message, and then no segments follow.
    if (transfer.data.empty())
        m_transfer.reset();
    return Response(sdo);
}

Bytes Coe::UploadSegment()
{
    Transfer& transfer = *m_transfer;
    const Bytes data = TakeFront(transfer.data, RoomIn(m_mailboxSize, kCoeHeaderSize + 1));
    // A last segment of 3 bytes leaves 4 unused: with toggle 0 its command is 4 << 1 | 1 = 0x09,
    // and Response pads it to 8 bytes.
    const size_t unused = kLeastSegmentRoom - std::min(data.size(), kLeastSegmentRoom);
    const uint8_t command = transfer.toggle | unused << 1 | (transfer.data.empty() ? kLastSegment : 0);
    transfer.toggle ^= kToggle;
    if (transfer.data.empty())
        m_transfer.reset();
    return Response(Join({{command}, data}));
}

Bytes Coe::StartDownload(View sdo)
{
    Transfer& transfer = *m_transfer;
    if ((sdo[0] & kExpedited) != 0)
    {
        // Command 0x2B has 2 in bits 2 and 3, hence 4 - 2 = 2 bytes of data.
        transfer.size = kExpeditedRoom - (sdo[0] >> 2 & 3);
        transfer.data = Copy(Part(sdo, kValueAt, transfer.size));
    }
    else
    {
        transfer.size = Get<uint32_t>(sdo, kValueAt);
        transfer.data = Copy(Part(sdo, kSdoSize));
    }

    // Built now, because Commit closes the transfer that Head reads.
    Bytes confirmation = Response(transfer.Head(kDownloaded));
    // Too much data goes to Commit as well, which refuses it for its length. A normal download of
    // size 0 is committed at once.
    if (transfer.data.size() >= transfer.size)
        return Commit(confirmation);
    // Segments are still to come, so a refusal goes out before the master sends them.
    const uint32_t code = m_dictionary.CheckAccess(transfer.index, transfer.subindex, transfer.complete);
    return code != 0 ? Abort(code) : confirmation;
}

Bytes Coe::DownloadSegment(View sdo)
{
    Transfer& transfer = *m_transfer;
    // Only an 8-byte SDO can have unused bytes. At most 7 are named, so the length below can't go
    // negative.
    const size_t unused = sdo.size() == kSdoSize ? sdo[0] >> 1 & 7 : 0;
    Append(transfer.data, Part(sdo, 1, sdo.size() - 1 - unused));
    // Echoes the toggle of this segment, so it is built before the flip.
    Bytes confirmation = Response(Le<uint8_t>(kSegmentDownloaded | transfer.toggle));
    transfer.toggle ^= kToggle;
    return (sdo[0] & kLastSegment) != 0 ? Commit(confirmation) : confirmation;
}

Bytes Coe::Commit(Bytes confirmation)
{
    Transfer& transfer = *m_transfer;
    if (transfer.data.size() != transfer.size)
        return Abort(sdo::kWrongLength);
    const uint32_t code =
        m_dictionary.Write(transfer.index, transfer.subindex, transfer.complete, transfer.data);
    if (code != 0)
        return Abort(code);

    // Only accepted values are recorded. The data is moved away here, so this comes after Write,
    // and before the reset because transfer refers into m_transfer.
    Keep(m_downloads, {transfer.index, transfer.subindex, std::move(transfer.data)});
    m_transfer.reset();
    return confirmation;
}

Bytes Coe::Abort(uint32_t code)
{
    // Copied before the reset would lose it; without an open transfer the abort names 0x0000:0.
    const Object object = m_transfer ? Object{m_transfer->index, m_transfer->subindex} : Object{0, 0};
    m_transfer.reset();
    return AbortMessage(object.index, object.subindex, code);
}

Bytes Coe::Transfer::Head(uint8_t command) const
{
    return Join({Le<uint8_t>(command | (complete ? kCompleteAccess : 0)), Le<uint16_t>(index), {subindex}});
}

} // namespace sim
