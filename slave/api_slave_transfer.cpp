// The ecSlv_ exports that move a few bytes to or from a slave: registers, EEPROM words and SDOs.
#include "slave/held_eeprom.h"
#include "stack/coe_sdo.h"
#include "stack/datagram.h"
#include "state/app.h"
#include "state/slave_access.h"
#include "trace/traced_call.h"

#include <array>

using namespace ravo;

namespace
{

constexpr size_t kDumpLimit = 128; // so many bytes or more are not traced

// The checks that every transfer begins with, and its access to the slave.
class Transfer
{
public:
    Transfer(int32_t netId, uint16_t slave, const void* buffer, int32_t length, int32_t maxLength)
        : m_access(netId, slave), m_bufferValid(buffer != nullptr && length >= 0 && length <= maxLength)
    {
    }

    explicit operator bool() const { return m_access && m_bufferValid; }
    int32_t error() const { return m_access ? RAVO_ERR_ARGUMENT : m_access.error(); }

private:
    SlaveAccess m_access;
    bool m_bufferValid;
};

void DumpIn(TracedCall& call, ConstBytes data)
{
    if (data.size() < kDumpLimit)
        call.Dump(data, "[in] pData[] = (HEX){%02x", " %02x");
}

void DumpOut(TracedCall& call, ConstBytes data, const char* next = " %02x")
{
    if (data.size() < kDumpLimit)
        call.Dump(data, "[out] pBuf[] = (HEX){%02x", next);
}

bool FitsEeprom(uint64_t byteAddress, int32_t length)
{
    return byteAddress + static_cast<uint64_t>(length) <= kEepromBytes;
}

void RecordSdo(uint16_t slave, uint16_t index, uint8_t subIndex, ConstBytes data, int32_t error)
{
    LastSdoRecord record{slave, index, subIndex, static_cast<int32_t>(data.size()), error, {}};
    if (error == RAVO_OK)
        CopyBytes(record.data, data);
    theApp.m_mirror.RecordLastSdo(theApp.ActiveBlock(), record);
}

} // namespace

int32_t ecSlv_ReadReg_A(int32_t netId, uint16_t slave, uint16_t reg, int32_t len, uint8_t* pBuf,
                        int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecSlv_ReadReg_A (0x%x, %d, 0x%x, %d, 0x%x, 0x%x): ", netId, slave, reg, len, pBuf, pErr);

    const Transfer transfer(netId, slave, pBuf, len, RAVO_MAX_REGISTER_BYTES);
    if (!transfer)
        return call.Refuse(transfer.error());

    const Bytes data(pBuf, len);
    const int32_t wkc = ec_dgram_fprd(ec_slave_table[slave].station_address, reg, data, kTimeoutFrame);
    if (wkc >= 0)
        DumpOut(call, data);
    return call.Complete(0, wkc);
}

int32_t ecSlv_WriteReg_A(int32_t netId, uint16_t slave, uint16_t reg, int32_t len, const uint8_t* pData,
                         int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecSlv_WriteReg_A (0x%x, %d, 0x%x, %d, 0x%x, 0x%x): ", netId, slave, reg, len, pData, pErr);

    const Transfer transfer(netId, slave, pData, len, RAVO_MAX_REGISTER_BYTES);
    if (!transfer)
        return call.Refuse(transfer.error());

    const ConstBytes data(pData, len);
    DumpIn(call, data);
    const int32_t wkc = ec_dgram_fpwr(ec_slave_table[slave].station_address, reg, data, kTimeoutFrame);
    return call.Complete(0, wkc > 0 ? RAVO_OK : RAVO_ERR_REGISTER_WRITE);
}

int32_t ecSlv_ReadEEPR_A(int32_t netId, uint16_t slave, uint32_t byteAddr, int32_t len, uint8_t* pBuf,
                         int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecSlv_ReadEEPR_A (0x%x, %d, 0x%x, %d, 0x%x, 0x%x): ", netId, slave, byteAddr, len, pBuf,
               pErr);

    const Transfer transfer(netId, slave, pBuf, len, RAVO_MAX_EEPROM_BYTES);
    if (!transfer || !FitsEeprom(byteAddr, len))
        return call.Refuse(transfer.error());

    std::array<uint8_t, RAVO_MAX_EEPROM_BYTES> buffer{};
    const Bytes data = Bytes(buffer).first(len);
    if (!HeldEeprom(slave, kTimeoutFrame).Read(byteAddr / 2, data))
        return call.Complete(0, RAVO_ERR_EEPROM_READ);
    CopyBytes(Bytes(pBuf, len), data);
    DumpOut(call, data, " 0x%02x");
    return call.Complete(0);
}

int32_t ecSlv_WriteEEPR_A(int32_t netId, uint16_t slave, uint32_t wordAddr, int32_t len,
                          const uint16_t* pData, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecSlv_WriteEEPR_A (0x%x, %d, 0x%x, %d, 0x%x, 0x%x): ", netId, slave, wordAddr, len, pData,
               pErr);

    const Transfer transfer(netId, slave, pData, len, RAVO_MAX_EEPROM_BYTES);
    if (!transfer || !FitsEeprom(uint64_t{2} * wordAddr, len))
        return call.Refuse(transfer.error());

    const ConstBytes data(reinterpret_cast<const uint8_t*>(pData), len);
    DumpIn(call, data);
    const size_t words = data.size() / 2;
    const HeldEeprom eeprom(slave, kTimeoutFrame);
    for (size_t i = 0; i < words; ++i)
    {
        if (!eeprom.Write(wordAddr + i, LoadLe<uint16_t>(data, 2 * i)))
            return call.Complete(0, RAVO_ERR_EEPROM_WRITE);
    }
    return call.Complete<int32_t>(words != 0);
}

int32_t ecSlv_ReadCoeSdo_A(int32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex,
                           uint32_t completeAccess, int32_t size, uint8_t* pBuf, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecSlv_ReadCoeSdo_A (0x%x, %d, 0x%x, %d, %d, %d, 0x%x, 0x%x): ", netId, slave, index, subIndex,
               completeAccess, size, pBuf, pErr);

    const Transfer transfer(netId, slave, pBuf, size, RAVO_MAX_SDO_BYTES);
    if (!transfer)
        return call.Refuse(transfer.error());

    const Bytes room(pBuf, size);
    size_t count = room.size();
    const bool read =
        ec_sdo_upload(slave, index, subIndex, completeAccess != 0, room, count, kTimeoutMailboxReceive) > 0;
    const int32_t error = read ? RAVO_OK : RAVO_ERR_SDO_READ;
    RecordSdo(slave, index, subIndex, Slice(room, 0, read ? count : 0), error);
    if (read)
        DumpOut(call, room);
    return call.Complete(static_cast<int32_t>(count), error);
}

uint8_t ecSlv_WriteCoeSdo_A(int32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex,
                            uint32_t completeAccess, int32_t size, const uint8_t* pData, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecSlv_WriteCoeSdo_A (0x%x, %d, 0x%x, %d, %d, %d, 0x%x, 0x%x): ", netId, slave, index,
               subIndex, completeAccess, size, pData, pErr);

    const Transfer transfer(netId, slave, pData, size, RAVO_MAX_SDO_BYTES);
    if (!transfer)
        return call.Refuse(transfer.error());

    const ConstBytes data(pData, size);
    DumpIn(call, data);
    const bool written =
        ec_sdo_download(slave, index, subIndex, completeAccess != 0, data, kTimeoutMailboxReceive) > 0;
    const int32_t error = written ? RAVO_OK : RAVO_ERR_SDO_WRITE;
    RecordSdo(slave, index, subIndex, data, error);
    return call.Complete<uint8_t>(written, error);
}
