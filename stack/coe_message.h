// What the CoE services share: the layout of an SDO message, and the start and the failure of a service.
#pragma once

#include "stack/mailbox_dialog.h"

#include <cstddef>
#include <cstdint>

namespace ravo::sdo
{

constexpr size_t kCommandAt = 8;
constexpr size_t kIndexAt = 9;
constexpr size_t kSubindexAt = 11;
constexpr size_t kValueAt = 12; // expedited data, the complete size or the abort code
constexpr size_t kDataAt = 16;  // of a normal transfer; no SDO message is shorter
constexpr size_t kSegmentDataAt = 9;

// The command byte: bits 5-7 say what the message is, the others depend on that.
constexpr uint8_t kSpecifierMask = 0xE0;
constexpr uint8_t kDownloadSegmentRequest = 0x00;
constexpr uint8_t kDownloadRequest = 0x20;
constexpr uint8_t kUploadRequest = 0x40;
constexpr uint8_t kUploadSegmentRequest = 0x60;
constexpr uint8_t kUploadSegmentResponse = 0x00;
constexpr uint8_t kDownloadSegmentResponse = 0x20;
constexpr uint8_t kUploadResponse = 0x40;
constexpr uint8_t kDownloadResponse = 0x60;
constexpr uint8_t kAbort = 0x80;

constexpr uint8_t kSizeIndicated = 0x01;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kCompleteAccess = 0x10;
constexpr size_t kExpeditedBytes = 4;
constexpr int kExpeditedUnusedShift = 2;
constexpr uint8_t kExpeditedUnusedMask = 0x03;

constexpr uint8_t kLastSegment = 0x01;
constexpr uint8_t kToggle = 0x10;
constexpr size_t kShortSegmentBytes = 7;
constexpr int kSegmentUnusedShift = 1;
constexpr uint8_t kSegmentUnusedMask = 0x07;

// Abort codes of the master's own, for a transfer that it gives up.
constexpr uint32_t kAbortToggle = 0x05030000;   // toggle bit not alternated
constexpr uint32_t kAbortTimedOut = 0x05040000; // SDO protocol timed out
constexpr uint32_t kAbortUnknown = 0x05040001;  // command specifier not valid or unknown
constexpr uint32_t kAbortTooLong = 0x06070012;  // length of service parameter too high
constexpr uint32_t kAbortTooShort = 0x06070013; // length of service parameter too low
// Out of memory: the object may well be as long as its type says; it is the caller's buffer that is short.
constexpr uint32_t kAbortNoRoom = 0x05040005;
constexpr uint32_t kAbortGeneral = 0x08000000; // general error: a segment that the slave's mailbox refused

struct Entry
{
    uint16_t index;
    uint8_t subindex;
};

MailboxMessage Request(uint8_t command, Entry entry) noexcept;
bool IsResponse(const MailboxMessage& answer, uint8_t specifier) noexcept;
bool IsAbort(const MailboxMessage& answer) noexcept;
// An abort that is this entry's, by all that the slave tells.
bool IsAbortOf(const MailboxMessage& answer, Entry entry) noexcept;
bool Names(const MailboxMessage& answer, Entry entry) noexcept;

// Makes sure that the mailbox is large enough for CoE and that the next answer belongs to the next request.
bool Begin(MailboxDialog& mailbox) noexcept;

// Records the answer as an abort or as a packet error, and gives the failed service's result.
int32_t RejectAnswer(MailboxDialog& mailbox, Entry entry) noexcept;

} // namespace ravo::sdo
