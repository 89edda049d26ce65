#include "slave/firmware.h"

#include "platform/paths.h"
#include "slave/image_file.h"
#include "stack/al_state.h"
#include "stack/datagram.h"
#include "stack/foe.h"
#include "stack/sii.h"
#include "stack/slave_setup.h"
#include "state/maker.h"
#include "state/slave_access.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace ravo
{
namespace
{

constexpr int32_t kInitTimeoutUs = 8'000'000;
constexpr int32_t kBootTimeoutUs = 20'000'000;
constexpr int32_t kPacketTimeoutUs = 2'000'000;

const char* FileName(const char* path)
{
    const size_t separator = std::string_view(path).find_last_of(platform::PathSeparators());
    return separator == std::string_view::npos ? path : path + separator + 1;
}

void RequestInit(uint16_t slave)
{
    std::printf("Request init state for slave %d\n", slave);
    ec_request_state(slave, kAlInit);
}

// A recovery configures the slave from these fields again. So they stay as they are where the EEPROM cannot
// be read or names no mailbox: on a slave without one, the sync manager carries process data.
void TakeMailboxFromSii(uint16_t slave, uint16_t siiWord, EcSm& sm, uint16_t& offset, uint16_t& length)
{
    const uint64_t words = ec_eeprom_read(slave, siiWord, kTimeoutEeprom).value_or(0);
    const auto statedLength = static_cast<uint16_t>(words >> 16);
    if (statedLength == 0)
        return;
    sm.start = offset = static_cast<uint16_t>(words);
    sm.length = length = statedLength;
}

void TakeMailboxesFromSii(uint16_t slave, EcSlave& record, uint16_t writeWord, uint16_t readWord)
{
    TakeMailboxFromSii(slave, writeWord, record.sm[0], record.mbx_write_offset, record.mbx_length);
    TakeMailboxFromSii(slave, readWord, record.sm[1], record.mbx_read_offset, record.mbx_read_length);
}

// What the record says of where the mailbox lies, in its first two sync managers and for the services.
struct MailboxFields
{
    std::array<EcSm, 2> sm;
    uint16_t writeOffset;
    uint16_t writeLength;
    uint16_t readOffset;
    uint16_t readLength;

    bool operator==(const MailboxFields&) const = default;
};

MailboxFields MailboxFieldsOf(const EcSlave& record)
{
    return {{record.sm[0], record.sm[1]},
            record.mbx_write_offset,
            record.mbx_length,
            record.mbx_read_offset,
            record.mbx_read_length};
}

void PutMailboxFields(EcSlave& record, const MailboxFields& fields)
{
    record.sm[0] = fields.sm[0];
    record.sm[1] = fields.sm[1];
    record.mbx_write_offset = fields.writeOffset;
    record.mbx_length = fields.writeLength;
    record.mbx_read_offset = fields.readOffset;
    record.mbx_read_length = fields.readLength;
}

bool WriteMailboxSyncManagers(const EcSlave& record)
{
    return WriteSm(ec_default_context, record, 0, kTimeoutFrame) &&
           WriteSm(ec_default_context, record, 1, kTimeoutFrame);
}

// False when the slave may still show the mailbox that it had, or neither.
bool MoveMailboxSyncManagers(const EcSlave& record)
{
    return DisableSms(ec_default_context, record, kFirstSmBehindMailbox, kTimeoutFrame) &&
           WriteMailboxSyncManagers(record);
}

// A slave serves in BOOT the bootstrap mailbox that its SII names, which may lie elsewhere and be larger than
// the one of the other states, and refuses BOOT while its sync managers show another. The record keeps the
// standard mailbox, and lends its fields to the bootstrap one while the download runs. Made for a slave in
// INIT.
class BootMailbox
{
public:
    explicit BootMailbox(uint16_t slave) : m_slave(slave)
    {
        const auto lock = LockSlave(ec_default_context, slave);
        EcSlave& record = ec_slave_table[slave];
        TakeMailboxesFromSii(slave, record, kSiiWriteMailbox, kSiiReadMailbox);
        m_standard = MailboxFieldsOf(record);
        TakeMailboxesFromSii(slave, record, kSiiBootWriteMailbox, kSiiBootReadMailbox);
        m_elsewhere = MailboxFieldsOf(record) != m_standard;
        for (const unsigned number : {0U, 1U})
        {
            const EcSm& sm = record.sm[number];
            std::printf(" SM%u A:%4.4x L:%4d F:%8.8x\n", number, sm.start, sm.length, sm.flags);
        }
        // A move that failed half-way may have left the bootstrap mailbox, for all that the record knows.
        if (m_elsewhere || record.mbx_state.elsewhere)
            record.mbx_state.elsewhere = !MoveMailboxSyncManagers(record) || m_elsewhere;
        else
            WriteMailboxSyncManagers(record);
    }

    // The record gets the standard mailbox back. So does a slave in INIT, so that it can go up to PRE-OP: one
    // that refused BOOT, or that has left it when asked to. One that stays in BOOT keeps the other until a
    // repair or another download moves it. False when a slave in INIT did not take the standard mailbox:
    // the record then still counts it as elsewhere, and a repair moves it.
    bool HandBack(bool initRequested)
    {
        if (!m_elsewhere)
            return true;
        const int32_t timeout = initRequested ? kInitTimeoutUs : 0;
        const bool inInit = ec_wait_state(m_slave, kAlInit, timeout) == kAlInit;
        const auto lock = LockSlave(ec_default_context, m_slave);
        EcSlave& record = ec_slave_table[m_slave];
        PutMailboxFields(record, m_standard);
        if (!inInit)
            return true;
        if (!MoveMailboxSyncManagers(record))
            return false;
        record.mbx_state.elsewhere = false;
        return true;
    }

private:
    uint16_t m_slave;
    MailboxFields m_standard{};
    bool m_elsewhere = false;
};

void EnterInit(uint16_t slave)
{
    RequestInit(slave);
    ec_wait_state(slave, kAlInit, kInitTimeoutUs);
    std::printf("Slave %d state to INIT.\n", slave);
}

bool EnterBoot(uint16_t slave)
{
    std::printf("Request BOOT state for slave %d\n", slave);
    ec_request_state(slave, kAlBoot);
    if (ec_wait_state(slave, kAlBoot, kBootTimeoutUs) != kAlBoot)
    {
        std::printf("Timeout : Request BOOT state for slave %d\n", slave);
        return false;
    }
    std::printf("Slave %d state to BOOT.\n", slave);
    return true;
}

int32_t SendFile(uint16_t slave, const char* path)
{
    const auto firmware = _ecSlv_ReadBinFile(path);
    if (!firmware)
    {
        std::printf("File not read OK.\n");
        return RAVO_ERR_FIRMWARE_FILE;
    }
    const auto size = static_cast<int>(firmware->size());
    std::printf("File read OK, %d bytes.\n", size);
    if (size > RAVO_MAX_FIRMWARE_BYTES)
        return RAVO_ERR_FIRMWARE_SIZE;

    std::printf("File read OK, %d bytes. FoE write...", size);
    const int32_t wkc =
        ec_foe_write(slave, FileName(path), Maker().firmwarePassword, *firmware, kPacketTimeoutUs);
    std::printf(wkc > 0 ? "result SUCCESS, wkc = %d\n" : "result FAIL, wkc = %d.\n", wkc);
    RequestInit(slave);
    return wkc > 0 ? RAVO_OK : RAVO_ERR_FIRMWARE_WRITE;
}

} // namespace

int32_t DownloadFirmware(uint16_t slave, const char* path) noexcept
{
    const std::scoped_lock noRepairs(RepairLock(slave));
    std::printf("Starting firmware %s update\n", FileName(path));
    EnterInit(slave);
    BootMailbox mailbox(slave);
    int32_t error = EnterBoot(slave) ? SendFile(slave, path) : RAVO_ERR_BOOT_STATE;
    // The FoE step ends with a request for INIT, whatever its outcome; the failures before it leave the
    // slave. A slave that keeps the bootstrap mailbox cannot go up again, so the file alone is no success.
    if (!mailbox.HandBack(error == RAVO_OK || error == RAVO_ERR_FIRMWARE_WRITE) && error == RAVO_OK)
    {
        std::printf("Slave %d does not take its mailbox back.\n", slave);
        error = RAVO_ERR_REGISTER_WRITE;
    }
    std::printf("End of firmware %s update\n", FileName(path));
    return error;
}

} // namespace ravo
