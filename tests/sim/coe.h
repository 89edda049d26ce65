// The CoE server: SDO transfers (expedited, normal, segmented, complete access), SDO information, and PDOs
// through the mailbox. Aborts go out as the standard has them, with the service "SDO request".
//
// As on hardware, a segmented transfer stays open until its last segment or an abort by either side. While
// it is open, a request to start another is refused: the open one is aborted, and the new one is dropped.
#pragma once

#include "tests/sim/dictionary.h"
#include "tests/sim/mailbox.h"

namespace sim
{

class Coe
{
public:
    struct Download
    {
        uint16_t index;
        uint8_t subindex;
        Bytes value;

        bool operator==(const Download&) const = default;
    };

    struct Object
    {
        uint16_t index;
        uint8_t subindex;

        bool operator==(const Object&) const = default;
    };

    struct AbortRequest
    {
        Object object; // as the master named it
        uint32_t code;
        bool endedTransfer; // false when none was open

        bool operator==(const AbortRequest&) const = default;
    };

    Coe(const Device& device, Dictionary& dictionary);

    // The latest 4,096 downloads that were accepted.
    std::vector<Download> Downloads() const;
    void ClearDownloads();

    // The object of the transfer that is open, if one is.
    std::optional<Object> OpenTransfer() const;
    // The latest 4,096 aborts that the master sent.
    std::vector<AbortRequest> AbortRequests() const;
    void ClearAbortRequests();

    // What the master last sent as this PDO, and what it gets when it asks for that one.
    Bytes ReceivedPdo(uint16_t number) const;
    void OfferPdo(uint16_t number, Bytes data);

    // For the firmware.
    Messages Serve(View payload);
    void Reset() { m_transfer.reset(); }

private:
    struct Transfer
    {
        bool upload;
        uint16_t index;
        uint8_t subindex;
        bool complete;
        size_t size = 0;
        Bytes data{}; // still to send, or received so far
        uint8_t toggle = 0;

        Bytes Head(uint8_t command) const;
    };

    Messages ServeSdo(View sdo);
    Bytes StartUpload();
    Bytes StartDownload(View sdo);
    Bytes UploadSegment();
    Bytes DownloadSegment(View sdo);
    Bytes Commit(Bytes confirmation);
    Bytes Abort(uint32_t code);

    Dictionary& m_dictionary;
    size_t m_mailboxSize;
    bool m_completeAccess;
    std::optional<Transfer> m_transfer;
    std::deque<Download> m_downloads;
    std::deque<AbortRequest> m_abortRequests;
    std::map<uint16_t, Bytes> m_receivedPdos;
    std::map<uint16_t, Bytes> m_offeredPdos;
};

} // namespace sim
