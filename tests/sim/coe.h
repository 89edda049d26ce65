// The CoE server: SDO transfers (expedited, normal, segmented, complete access), SDO information, and PDOs
// through the mailbox. Aborts go out as the standard has them, with the service "SDO request".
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

    Coe(const Device& device, Dictionary& dictionary);

    // The latest 4,096 downloads that were accepted.
    std::vector<Download> Downloads() const;
    void ClearDownloads();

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
    std::map<uint16_t, Bytes> m_receivedPdos;
    std::map<uint16_t, Bytes> m_offeredPdos;
};

} // namespace sim
