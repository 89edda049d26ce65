// The ecSlv_ exports that move whole files: EEPROM images and firmware.
#include "slave/eeprom_transfer.h"
#include "slave/firmware.h"
#include "slave/held_eeprom.h"
#include "state/slave_access.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

// What saving and loading an EEPROM image differ in.
struct ImageService
{
    // A call's type must equal one of these two values, which also decides the format.
    int32_t binaryType;
    int32_t hexType;
    // Loading accepts a null buffer, saving does not.
    bool needsBuffer;
    decltype(&SaveEeprom) run;
};

constexpr ImageService kSave{RAVO_EEPROM_SAVE_BINARY, RAVO_EEPROM_SAVE_HEX, true, SaveEeprom};
constexpr ImageService kLoad{RAVO_EEPROM_LOAD_BINARY, RAVO_EEPROM_LOAD_HEX, false, LoadEeprom};

// Turns an error code into the export's result: success is true for RAVO_OK alone, and the code is
// passed on beside it.
uint8_t Conclude(TracedCall& call, int32_t error)
{
    return call.Complete<uint8_t>(error == RAVO_OK, error);
}

// Shared body of both EEPROM exports. The checks run in the order access, path, buffer, type, so
// with several wrong arguments the first of these decides the error.
uint8_t MoveImage(const char* name, const ImageService& service, int32_t netId, uint16_t slave, int32_t type,
                  const char* path, uint8_t* pBuf, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, name, pErr);
    call.Enter("%s (0x%x, %d, %d, %s, 0x%x, 0x%x): ", name, netId, slave, type, path, pBuf, pErr);

    // Lives until the function returns, and so spans the whole transfer.
    const SlaveAccess access(netId, slave);
    if (!access)
        return call.Refuse(access.error());
    if (path == nullptr)
        return call.Refuse(RAVO_ERR_NO_PATH);
    if (pBuf == nullptr && service.needsBuffer)
        return call.Refuse(RAVO_ERR_NO_BUFFER);
    if (type != service.binaryType && type != service.hexType)
        return Conclude(call, RAVO_ERR_FILE_TYPE);

    // The type is one of the two by now, so whatever is not hex is binary.
    const ImageFormat format = type == service.hexType ? ImageFormat::IntelHex : ImageFormat::Binary;
    // The buffer's size is not passed in: a buffer that is not null is taken to hold kEepromBytes.
    // A null one becomes an empty range.
    return Conclude(call, service.run(slave, format, path, Bytes(pBuf, pBuf != nullptr ? kEepromBytes : 0)));
}

} // namespace

// Reading the EEPROM means saving its image to a file, hence kSave. __func__ puts the export's own
// name into the trace.
uint8_t ecSlv_ReadEeprFile_A(int32_t netId, uint16_t slave, int32_t type, const char* path, uint8_t* pBuf,
                             int32_t* pErr)
{
    return MoveImage(__func__, kSave, netId, slave, type, path, pBuf, pErr);
}

uint8_t ecSlv_WriteEeprFile_A(int32_t netId, uint16_t slave, int32_t type, const char* path, uint8_t* pBuf,
                              int32_t* pErr)
{
    return MoveImage(__func__, kLoad, netId, slave, type, path, pBuf, pErr);
}

// Has neither type nor buffer, so it does its own checks, in the same order as MoveImage.
uint8_t ecSlv_WriteFwFile_A(int32_t netId, uint16_t slave, const char* path, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecSlv_WriteFwFile_A (0x%x, %d, %s, 0x%x): ", netId, slave, path, pErr);

    const SlaveAccess access(netId, slave);
    if (!access)
        return call.Refuse(access.error());
    if (path == nullptr)
        return call.Refuse(RAVO_ERR_NO_PATH);
    return Conclude(call, DownloadFirmware(slave, path));
}
