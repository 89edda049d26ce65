#include "slave/firmware.h"

#include "platform/paths.h"
#include "slave/image_file.h"
#include "stack/al_state.h"
#include "stack/datagram.h"
#include "stack/foe.h"
#include "stack/sii.h"
#include "state/maker.h"
#include "state/slave_access.h"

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

// The standard mailbox serves in BOOT too, not the SII's bootstrap mailbox.
void ConfigureMailbox(uint16_t slave)
{
    const auto lock = LockSlave(ec_default_context, slave);
    EcSlave& record = ec_slave_table[slave];
    TakeMailboxFromSii(slave, kSiiWriteMailbox, record.sm[0], record.mbx_write_offset, record.mbx_length);
    TakeMailboxFromSii(slave, kSiiReadMailbox, record.sm[1], record.mbx_read_offset, record.mbx_read_length);
    for (const unsigned number : {0U, 1U})
    {
        const EcSm& sm = record.sm[number];
        std::printf(" SM%u A:%4.4x L:%4d F:%8.8x\n", number, sm.start, sm.length, sm.flags);
        ec_dgram_fpwr(record.station_address, RegSm(number), BytesOf(sm), kTimeoutFrame);
    }
}

bool EnterBoot(uint16_t slave)
{
    RequestInit(slave);
    ec_wait_state(slave, kAlInit, kInitTimeoutUs);
    std::printf("Slave %d state to INIT.\n", slave);
    ConfigureMailbox(slave);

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
    const int32_t error = EnterBoot(slave) ? SendFile(slave, path) : RAVO_ERR_BOOT_STATE;
    std::printf("End of firmware %s update\n", FileName(path));
    return error;
}

} // namespace ravo
