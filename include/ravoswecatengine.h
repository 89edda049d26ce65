/*
 * RavoSWEcatEngine: a software EtherCAT master. This header is its whole interface and its reference.
 *
 * A program calls ecGn_LoadDevices, picks an adapter (a "network", numbered from 0), brings it up with
 * ecNet_ScanSlaves, works with channels, slaves and axes, and ends with ecGn_UnloadDevices. Process data is
 * exchanged every millisecond by a thread of the library. One network runs at a time.
 *
 * WHO OWNS THE OUTPUTS. After loading, the engine mode has RAVO_ENGINE_MODE_SHM_MIRROR set: the output image
 * is taken from the shared memory every millisecond, and whatever this process wrote is replaced. A program
 * that drives outputs itself must clear that bit with ecGn_SetEngineMode. Axes work in either mode.
 *
 * Unless a function says otherwise:
 *  - `pErr` may be null. It receives 0 on success and one of the RAVO_ERR_ codes on failure.
 *  - A result called a flag is 1 on success and 0 on failure. Any other result is 0 on failure.
 *  - Arguments are checked in the order network (RAVO_ERR_NETWORK), slave (RAVO_ERR_SLAVE), channel or axis
 *    (RAVO_ERR_CHANNEL, RAVO_ERR_AXIS), values (RAVO_ERR_ARGUMENT). The first three are not listed again.
 *  - Buffers belong to the caller and are not used after the call. Pointers that the library returns point
 *    into its own memory and stay valid while it is loaded.
 *  - Every function may be called from any thread.
 */
#ifndef RAVOSWECATENGINE_H
#define RAVOSWECATENGINE_H

#include <stdint.h>

#if !defined(_WIN32)
#define RAVO_API __attribute__((visibility("default")))
#elif defined(RAVO_BUILDING_LIBRARY)
#define RAVO_API __declspec(dllexport)
#elif defined(RAVO_STATIC)
#define RAVO_API
#else
#define RAVO_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes ------------------------------------------------------------------------------------- */

enum
{
    RAVO_OK = 0,

    RAVO_ERR_NETWORK = -20,        /* the network number is not below the number of adapters */
    RAVO_ERR_SLAVE = -25,          /* no such slave, or another network was scanned since */
    RAVO_ERR_CHANNEL = -30,        /* no such channel */
    RAVO_ERR_AXIS = -30,           /* no such axis */
    RAVO_ERR_ARGUMENT = -60,       /* a null buffer, or a value out of range */
    RAVO_ERR_NO_BLOCK = -70,       /* the network has no network block */
    RAVO_ERR_IMAGE_OFFSET = -90,   /* the data lies beyond the process image */
    RAVO_ERR_CHANNEL_RANGE = -100, /* an analog channel's layout or range cannot be used */
    RAVO_ERR_AL_STATE = -2001,     /* the network did not reach the requested AL state */

    RAVO_ERR_NO_PATH = -50001,        /* the file path is null */
    RAVO_ERR_WATCH_THREAD = -50003,   /* the watch thread could not be started */
    RAVO_ERR_NO_ADAPTER = -50004,     /* the computer has no adapter that can be used */
    RAVO_ERR_NOT_IN_OP = -50005,      /* the network is not in OP after the scan */
    RAVO_ERR_NO_BUFFER = -50006,      /* the buffer for an EEPROM image is null */
    RAVO_ERR_EEPROM_READ = -50007,    /* the slave's EEPROM could not be read */
    RAVO_ERR_EEPROM_WRITE = -50008,   /* the slave's EEPROM could not be written */
    RAVO_ERR_IMAGE_FILE = -50009,     /* an EEPROM image file could not be read or written */
    RAVO_ERR_FILE_TYPE = -50010,      /* not a file type that this function takes */
    RAVO_ERR_FIRMWARE_SIZE = -50011,  /* the firmware file is too large */
    RAVO_ERR_FIRMWARE_WRITE = -50012, /* the slave did not take the whole firmware file */
    RAVO_ERR_FIRMWARE_FILE = -50013,  /* the firmware file could not be read */
    RAVO_ERR_BOOT_STATE = -50014,     /* the slave did not reach BOOT */
    RAVO_ERR_SDO_READ = -50015,       /* an SDO upload failed */
    RAVO_ERR_SDO_WRITE = -50017,      /* an SDO download failed, or any transfer of a range mode */
    RAVO_ERR_REGISTER_WRITE = -50018, /* no slave acknowledged a register write */
    RAVO_ERR_NOT_SUPPORTED = -50019   /* the slave does not offer this */
};

/* ---- Loading and the engine: ecGn_ ------------------------------------------------------------------- */

/* Bits of the engine mode. All three are set when the library is loaded. */
enum
{
    RAVO_ENGINE_MODE_SHM_MIRROR = 0x1,   /* mirror to the shared memory, and take the outputs from it */
    RAVO_ENGINE_MODE_AUTO_RECOVER = 0x2, /* bring slaves that dropped out back to OP; else only report them */
    RAVO_ENGINE_MODE_DC_SYNC0 = 0x4      /* SYNC0 for a drive set-up that is not installed: no effect */
};

/* One Ethernet adapter. Both texts are zero-terminated. */
typedef struct NetAdapterInfo
{
    char name[128];        /* its device name for the capture library */
    char description[128]; /* empty when the capture library gives none */
    uint32_t link;         /* means nothing to the caller */
} NetAdapterInfo;

/*
 * Starts the engine: reads the maker's values, opens the shared memory, starts the mirror and the watch
 * thread, and counts the adapters (at most 8), which makes their network numbers valid. Sends nothing.
 * Calling it again only counts the adapters and reads the maker's values anew.
 * Result: a flag.
 * Errors: RAVO_ERR_NO_ADAPTER, RAVO_ERR_WATCH_THREAD.
 */
RAVO_API int32_t ecGn_LoadDevices(int32_t* pErr);

/*
 * Takes all slaves to INIT, closes the adapter and the shared memory and ends every thread of the engine.
 * Slave services under way are waited for. It clears RAVO_ENGINE_MODE_SHM_MIRROR; network numbers stay valid.
 * Without this call the network runs on until the process ends, also when the library is closed.
 * Result: always 1.
 * Errors: RAVO_ERR_AL_STATE when a slave did not reach INIT; RAVO_ERR_NETWORK when no adapter was counted.
 */
RAVO_API int32_t ecGn_UnloadDevices(int32_t* pErr);

/*
 * Says nothing about the engine's state; it only shows that the library can be called.
 * Result: always 1.
 */
RAVO_API int32_t ecGn_IsDevLoaded(uint32_t ignored, int32_t* pErr);

/*
 * Counts the adapters again and prints them.
 * Result: their number, 0 to 8. Network numbers below it are valid from now on.
 */
RAVO_API int32_t ecGn_GetNumNetworks(int32_t* pErr);

/*
 * Describes the adapter of a network. `pInfo` is left as it was when the adapter has gone meanwhile.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `pInfo` is null.
 */
RAVO_API int32_t ecGn_GetNetAdapterInfo(int32_t netId, NetAdapterInfo* pInfo, int32_t* pErr);

/*
 * Sets the RAVO_ENGINE_MODE_ bits; others are stored and ignored. Once a call that clears
 * RAVO_ENGINE_MODE_SHM_MIRROR has returned, outputs that this process writes stay as written.
 * Result: always 1.
 */
RAVO_API int32_t ecGn_SetEngineMode(uint16_t mode, int32_t* pErr);

/* Result: the engine mode. */
RAVO_API uint16_t ecGn_GetEngineMode(int32_t* pErr);

/* ---- Networks and process images: ecNet_ ------------------------------------------------------------- */

/* AL states of a slave or, as the lowest of all its slaves, of a network. */
enum
{
    RAVO_AL_NONE = 0, /* no answer */
    RAVO_AL_INIT = 1,
    RAVO_AL_PRE_OP = 2,
    RAVO_AL_BOOT = 3,
    RAVO_AL_SAFE_OP = 4,
    RAVO_AL_OP = 8,
    RAVO_AL_ERROR = 0x10 /* added to the state while the slave indicates an error */
};

/*
 * Brings a network up: stops the one that runs, finds and configures the slaves, numbers the channels, binds
 * the axes, starts the 1 ms cycle (and the watch thread, after an unload) and takes every slave to OP. The
 * output image and earlier settings of the network and its axes are cleared; the outputs in the shared memory
 * are not, and the mirror brings them back. It can take seconds, and tells its progress on the standard
 * output.
 * Result: the number of slaves found, also on failure; 0 when they are too many or one cannot be configured.
 * Errors: RAVO_ERR_NOT_IN_OP when the adapter cannot be opened, no slave answers, the network is too large
 * (199 slaves, 4,096 bytes of process data), a slave's EEPROM cannot be read, a slave does not confirm its
 * mailbox or a slave does not reach OP.
 * A slave whose process data cannot be mapped (it needs more than a frame or more than 4 FMMUs, or its sync
 * managers are not in the first 4,096 bytes of its SII) stays in PRE-OP without process data, where the
 * ecSlv_ functions can put it right; the others are taken to OP and supervised, and the error is
 * RAVO_ERR_NOT_IN_OP. Where the network as a whole is too large, every slave stays in PRE-OP.
 */
RAVO_API int32_t ecNet_ScanSlaves(int32_t netId, int32_t* pErr);

/*
 * Takes one slave, or all for `slave` 0, to RAVO_AL_INIT, _PRE_OP, _SAFE_OP or _OP, step by step, and waits
 * up to 12 s for it. It serves the network that was scanned last, whichever valid `netId` is given. Slaves
 * are supervised only after a call, or a scan, that left all of them in OP (all but those that the scan left
 * without process data).
 * Result: 0, whether or not that succeeded. -1, with 0 in `pErr`, when nothing was done: no slave is known,
 * or INIT is asked for after an unload.
 * Errors: RAVO_ERR_AL_STATE when the network as a whole is not in `state` afterwards.
 */
RAVO_API int32_t ecNet_SetAlState(int32_t netId, int32_t slave, uint32_t state, int32_t* pErr);

/* Result: the lowest AL state of the running network's slaves as last read, with its RAVO_AL_ERROR flag. */
RAVO_API int32_t ecNet_GetAlState(int32_t netId, int32_t* pErr);

/*
 * The process images hold the inputs and the outputs of all slaves in network order, little-endian, at most
 * 2,048 bytes each. Outputs go out with the next cycle, to slaves that are in OP; but see WHO OWNS THE
 * OUTPUTS at the top. Each of the following functions gives RAVO_ERR_ARGUMENT for an `offset` beyond the
 * network's data, and for a null buffer.
 */

/* Result: the address of an input byte. The cycle writes there without a lock. */
RAVO_API uint8_t* ecNet_InPDO_GetBufPtr(int32_t netId, uint32_t offset, int32_t* pErr);

/* Result: the address of an output byte. The cycle reads there without a lock. */
RAVO_API uint8_t* ecNet_OutPDO_GetBufPtr(int32_t netId, uint32_t offset, int32_t* pErr);

/*
 * Copies `len` input bytes, or as many as there are from `offset` on.
 * Result: the number of bytes copied.
 */
RAVO_API uint32_t ecNet_InPDO_GetData(int32_t netId, uint32_t offset, uint16_t len, uint8_t* buf,
                                      int32_t* pErr);

/* Result: the input byte at `offset`. */
RAVO_API uint8_t ecNet_InPDO_GetData_B(int32_t netId, uint32_t offset, int32_t* pErr);

/* Result: the two input bytes from `offset` on. Only the first must lie within the network's data. */
RAVO_API uint16_t ecNet_InPDO_GetData_W(int32_t netId, uint32_t offset, int32_t* pErr);

/* Result: the four input bytes from `offset` on. Only the first must lie within the network's data. */
RAVO_API uint32_t ecNet_InPDO_GetData_D(int32_t netId, uint32_t offset, int32_t* pErr);

/*
 * Writes `len` output bytes, or as many as there are from `offset` on.
 * Result: the number of bytes written.
 */
RAVO_API uint32_t ecNet_OutPDO_SetData(int32_t netId, uint32_t offset, uint16_t len, const uint8_t* data,
                                       int32_t* pErr);

/* Writes one output byte. Result: a flag. */
RAVO_API int32_t ecNet_OutPDO_SetData_B(int32_t netId, uint32_t offset, uint8_t value, int32_t* pErr);

/* Writes two output bytes, or the low one where the data ends. Result: a flag. */
RAVO_API int32_t ecNet_OutPDO_SetData_W(int32_t netId, uint32_t offset, uint16_t value, int32_t* pErr);

/* Writes four output bytes, or the low ones where the data ends. Result: a flag. */
RAVO_API int32_t ecNet_OutPDO_SetData_D(int32_t netId, uint32_t offset, uint32_t value, int32_t* pErr);

/* ---- Slave services: ecSlv_ -------------------------------------------------------------------------- */

/* What a slave is, as found by the last scan. 92 bytes. */
typedef struct SlaveProdInfo
{
    uint32_t axisKind;     /* not 0 for a CiA 402 drive */
    uint16_t alState;      /* RAVO_AL_ */
    uint16_t alStatusCode; /* why the slave indicates an error */
    uint16_t configAddr;   /* station address: 0x1000 + its position */
    uint16_t aliasAddr;    /* station alias; the low byte minus 1 is a drive's axis number */
    uint32_t vendorId;
    uint32_t productCode;
    uint32_t revision;
    uint16_t itype; /* PDI control, register 0x0140 */
    uint16_t dtype; /* device type, 0 when unknown */
    uint8_t lost;   /* 1 while the slave does not answer */
    char name[63];  /* zero-terminated */
} SlaveProdInfo;

/* How a slave is, as last read: by an AL-state change, or every 500 ms while process data is missing. */
typedef struct SlaveStateInfo
{
    uint16_t alState;      /* RAVO_AL_ */
    uint16_t alStatusCode; /* why the slave indicates an error */
    uint8_t lost;          /* 1 while the slave does not answer */
} SlaveStateInfo;

/* Sizes in bytes. */
enum
{
    RAVO_MAX_REGISTER_BYTES = 128,   /* of one register transfer */
    RAVO_MAX_SDO_BYTES = 128,        /* of one SDO transfer */
    RAVO_MAX_EEPROM_BYTES = 64,      /* of one EEPROM transfer */
    RAVO_EEPROM_IMAGE_BYTES = 32768, /* of the largest EEPROM, and of every buffer for an image */
    RAVO_MAX_FIRMWARE_BYTES = 28000  /* of a firmware file */
};

/* Types of EEPROM image files. Saving and loading have numbers of their own. */
enum
{
    RAVO_EEPROM_SAVE_BINARY = 1,
    RAVO_EEPROM_SAVE_HEX = 2, /* Intel HEX */
    RAVO_EEPROM_LOAD_BINARY = 3,
    RAVO_EEPROM_LOAD_HEX = 4
};

/*
 * Slaves are numbered by position, from 1. The register, EEPROM, SDO and firmware functions talk to the slave
 * and block until it has answered. They give RAVO_ERR_SLAVE unless its network is the one scanned last, and
 * during a scan or an unload. After an unload they fail as with a slave that does not answer.
 */

/*
 * Copies what is known of a slave to `pInfo`.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `pInfo` is null.
 */
RAVO_API uint8_t ecSlv_GetProdInfo_A(int32_t netId, uint16_t slave, SlaveProdInfo* pInfo, int32_t* pErr);
RAVO_API uint8_t ecSlv_GetState_A(int32_t netId, uint16_t slave, SlaveStateInfo* pInfo, int32_t* pErr);

/* Result: the slave's RAVO_AL_ state as last read, like that of SlaveStateInfo. */
RAVO_API uint8_t ecSlv_GetAlState_A(int32_t netId, uint16_t slave, int32_t* pErr);

/*
 * Reads `len` bytes of the slave controller's memory, from the register `reg` on.
 * Result: always 0.
 * Errors: unlike everywhere else, SUCCESS IS 1. `pErr` receives the working counter: 1 when the slave
 * answered, 0 when it did not, -1 when no frame came back. RAVO_ERR_ARGUMENT when `pBuf` is null or `len` is
 * outside 0 to RAVO_MAX_REGISTER_BYTES.
 */
RAVO_API int32_t ecSlv_ReadReg_A(int32_t netId, uint16_t slave, uint16_t reg, int32_t len, uint8_t* pBuf,
                                 int32_t* pErr);

/*
 * Writes `len` bytes of the slave controller's memory, from the register `reg` on.
 * Result: always 0.
 * Errors: RAVO_ERR_ARGUMENT when `pData` is null or `len` is outside 0 to RAVO_MAX_REGISTER_BYTES;
 * RAVO_ERR_REGISTER_WRITE when the slave did not acknowledge the write.
 */
RAVO_API int32_t ecSlv_WriteReg_A(int32_t netId, uint16_t slave, uint16_t reg, int32_t len,
                                  const uint8_t* pData, int32_t* pErr);

/*
 * Reads `len` bytes of the slave's EEPROM from a BYTE address. An odd address reads from the byte below it.
 * This and the other EEPROM functions take the EEPROM away from the slave's own processor.
 * Result: always 0.
 * Errors: RAVO_ERR_ARGUMENT when `pBuf` is null, `len` is outside 0 to RAVO_MAX_EEPROM_BYTES or the range
 * ends beyond RAVO_EEPROM_IMAGE_BYTES; RAVO_ERR_EEPROM_READ, and then `pBuf` is unchanged.
 */
RAVO_API int32_t ecSlv_ReadEEPR_A(int32_t netId, uint16_t slave, uint32_t byteAddr, int32_t len,
                                  uint8_t* pBuf, int32_t* pErr);

/*
 * Writes `len` bytes to the slave's EEPROM from a WORD address. An odd last byte is not written.
 * Result: 1 when there were words to write and all were written.
 * Errors: RAVO_ERR_ARGUMENT as for ecSlv_ReadEEPR_A; RAVO_ERR_EEPROM_WRITE at the first word that fails,
 * which leaves those before it written.
 */
RAVO_API int32_t ecSlv_WriteEEPR_A(int32_t netId, uint16_t slave, uint32_t wordAddr, int32_t len,
                                   const uint16_t* pData, int32_t* pErr);

/*
 * Reads an entry of the slave's CoE object dictionary into `pBuf`, which has room for `size` bytes. With
 * `completeAccess` not 0 it reads the whole object, from subindex 0 or 1. Waits up to 700 ms for an answer;
 * a slave that refuses the request with a mailbox error ends the wait at once.
 * A transfer that fails on the way is aborted, with a code that says why, so that the slave takes the next.
 * Result: the number of bytes read. After RAVO_ERR_SDO_READ it means nothing, and need not be 0.
 * Errors: RAVO_ERR_ARGUMENT when `pBuf` is null or `size` is outside 0 to RAVO_MAX_SDO_BYTES;
 * RAVO_ERR_SDO_READ. The watch thread prints the reason that the slave gave.
 */
RAVO_API int32_t ecSlv_ReadCoeSdo_A(int32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex,
                                    uint32_t completeAccess, int32_t size, uint8_t* pBuf, int32_t* pErr);

/*
 * Writes `size` bytes to an entry of the slave's CoE object dictionary, or to a whole object. Waits and
 * aborts as ecSlv_ReadCoeSdo_A does.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT as for ecSlv_ReadCoeSdo_A; RAVO_ERR_SDO_WRITE.
 */
RAVO_API uint8_t ecSlv_WriteCoeSdo_A(int32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex,
                                     uint32_t completeAccess, int32_t size, const uint8_t* pData,
                                     int32_t* pErr);

/*
 * Result: where the slave's inputs or outputs begin in the process image, until the next scan. Null when it
 * has none.
 * Errors: RAVO_ERR_IMAGE_OFFSET when they end beyond the image.
 */
RAVO_API uint8_t* ecSlv_InPDO_GetBufPtr_A(int32_t netId, uint16_t slave, int32_t* pErr);
RAVO_API uint8_t* ecSlv_OutPDO_GetBufPtr_A(int32_t netId, uint16_t slave, int32_t* pErr);

/* Result: the number of bytes there. 0 also for a slave with fewer than 8 bits, which shares its byte. */
RAVO_API uint32_t ecSlv_InPDO_GetBufLen_A(int32_t netId, uint16_t slave, int32_t* pErr);
RAVO_API uint32_t ecSlv_OutPDO_GetBufLen_A(int32_t netId, uint16_t slave, int32_t* pErr);

/*
 * Saves the slave's whole EEPROM, of the size that its word 0x3E states, to a file of the `type`
 * RAVO_EEPROM_SAVE_BINARY or RAVO_EEPROM_SAVE_HEX. `pBuf` receives RAVO_EEPROM_IMAGE_BYTES: the image, then
 * zeros. Takes seconds, and reports on the standard output.
 * Result: a flag. After a failure an existing file and `pBuf` are as they were.
 * Errors: RAVO_ERR_NO_PATH, RAVO_ERR_NO_BUFFER, RAVO_ERR_FILE_TYPE, RAVO_ERR_EEPROM_READ,
 * RAVO_ERR_IMAGE_FILE.
 */
RAVO_API uint8_t ecSlv_ReadEeprFile_A(int32_t netId, uint16_t slave, int32_t type, const char* path,
                                      uint8_t* pBuf, int32_t* pErr);

/*
 * Writes a file of the `type` RAVO_EEPROM_LOAD_BINARY or RAVO_EEPROM_LOAD_HEX into the slave's EEPROM. Bytes
 * that the file does not cover keep their values. On success `pBuf`, unless it is null, receives
 * RAVO_EEPROM_IMAGE_BYTES: the file's bytes at their addresses, and zeros elsewhere. Takes seconds, and
 * reports on the standard output.
 * Result: a flag.
 * Errors: RAVO_ERR_NO_PATH; RAVO_ERR_FILE_TYPE; RAVO_ERR_IMAGE_FILE when the file is unreadable, malformed or
 * without data, and the slave is not touched; RAVO_ERR_EEPROM_WRITE for an image that ends beyond
 * RAVO_EEPROM_IMAGE_BYTES, or at the first word that fails, which leaves those before it written.
 */
RAVO_API uint8_t ecSlv_WriteEeprFile_A(int32_t netId, uint16_t slave, int32_t type, const char* path,
                                       uint8_t* pBuf, int32_t* pErr);

/*
 * Takes the slave through INIT to BOOT, sends it a firmware file by FoE under the file's name, and requests
 * INIT again. The password is FirmwarePassword in section MAKER of the configuration file. Automatic recovery
 * leaves the slave alone until the call ends. Takes seconds, and reports on the standard output.
 * Result: a flag.
 * Errors: RAVO_ERR_NO_PATH; RAVO_ERR_BOOT_STATE after 20 s; RAVO_ERR_FIRMWARE_FILE and, above
 * RAVO_MAX_FIRMWARE_BYTES, RAVO_ERR_FIRMWARE_SIZE, which both leave the slave in BOOT;
 * RAVO_ERR_FIRMWARE_WRITE; RAVO_ERR_REGISTER_WRITE when the slave has taken the file but, back in INIT, not
 * its standard mailbox, without which it cannot go up again: automatic recovery moves it, as does the next
 * download.
 */
RAVO_API uint8_t ecSlv_WriteFwFile_A(int32_t netId, uint16_t slave, const char* path, int32_t* pErr);

/* ---- Digital channels: ecdi, ecdo -------------------------------------------------------------------- */

/*
 * A scan numbers the digital inputs and the digital outputs of the maker's I/O modules from 0, in network
 * order. Slaves of other vendors have no channels. These calls work on the process images and never wait for
 * the wire. For the outputs see WHO OWNS THE OUTPUTS at the top.
 */

/* Result: the number of digital inputs. */
RAVO_API uint32_t ecdiGetNumChannels(int32_t netId, int32_t* pErr);

/* Result: the index, from 1, of the slave that has this digital input. */
RAVO_API uint32_t ecdiGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the station address of the slave that has this digital input. */
RAVO_API uint32_t ecdiGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the input's place in the input image: its byte in the low 16 bits, its bit in the high 16. */
RAVO_API uint32_t ecdiGetLogMemAddrOfChan(int32_t netId, uint32_t chan, int32_t* pErr);

/*
 * Result: the state of one input, 0 or 1.
 * Errors: RAVO_ERR_IMAGE_OFFSET.
 */
RAVO_API uint8_t ecdiGetOne(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the states of `count` inputs (at most 32), `first` in bit 0. One that does not exist reads 0. */
RAVO_API uint32_t ecdiGetMulti(int32_t netId, uint32_t first, uint8_t count, int32_t* pErr);

/* Result: the number of digital outputs. */
RAVO_API uint32_t ecdoGetNumChannels(int32_t netId, int32_t* pErr);

/* Result: the index, from 1, of the slave that has this digital output. */
RAVO_API uint32_t ecdoGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the station address of the slave that has this digital output. */
RAVO_API uint32_t ecdoGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the output's place in the output image: its byte in the low 16 bits, its bit in the high 16. */
RAVO_API uint32_t ecdoGetLogMemAddrOfChan(int32_t netId, uint32_t chan, int32_t* pErr);

/*
 * Result: the state of one output in the output image, 0 or 1.
 * Errors: RAVO_ERR_IMAGE_OFFSET.
 */
RAVO_API uint8_t ecdoGetOne(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the states of `count` outputs (at most 32), `first` in bit 0. One that does not exist reads 0. */
RAVO_API uint32_t ecdoGetMulti(int32_t netId, uint32_t first, uint8_t count, int32_t* pErr);

/*
 * Switches one output: off for `state` 0, else on.
 * Result: a flag.
 * Errors: RAVO_ERR_IMAGE_OFFSET.
 */
RAVO_API uint8_t ecdoPutOne(int32_t netId, uint32_t chan, uint8_t state, int32_t* pErr);

/*
 * Switches `count` outputs (at most 32), `first` by bit 0 of `bits`. One that does not exist is passed over.
 * Result: a flag.
 */
RAVO_API uint8_t ecdoPutMulti(int32_t netId, uint32_t first, uint8_t count, uint32_t bits, int32_t* pErr);

/* ---- Analog channels: ecai, ecao --------------------------------------------------------------------- */

/*
 * Analog channels are numbered like the digital ones. A value is raw (_I), scaled to the channel's own range
 * such as -10 to 10 V or 4 to 20 mA (_F), or scaled so that the lowest raw value is `min` and the highest
 * `max` (_FS). Every read and write of a value can give RAVO_ERR_IMAGE_OFFSET and RAVO_ERR_CHANNEL_RANGE.
 */

/* Result: the number of analog inputs. */
RAVO_API uint32_t ecaiGetNumChannels(int32_t netId, int32_t* pErr);

/* Result: the index, from 1, of the slave that has this analog input. */
RAVO_API uint32_t ecaiGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the station address of the slave that has this analog input. */
RAVO_API uint32_t ecaiGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the raw value of an input, with its sign. */
RAVO_API int32_t ecaiGetChanVal_I(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the value of an input in the channel's own range. */
RAVO_API double ecaiGetChanVal_F(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the value of an input in the range from `min` to `max`. */
RAVO_API double ecaiGetChanVal_FS(int32_t netId, uint32_t chan, float min, float max, int32_t* pErr);

/*
 * Sets the voltage range of an input by SDO; `mode` is the module's own number for it. Only for the
 * product that the maker's value AiRangeModeProduct names: by default none.
 * Result: a flag.
 * Errors: RAVO_ERR_NOT_SUPPORTED for any other module; RAVO_ERR_SDO_WRITE; RAVO_ERR_SLAVE.
 */
RAVO_API uint8_t ecaiSetVoltRangeMode(int32_t netId, uint32_t chan, int32_t mode, int32_t* pErr);

/*
 * Result: the voltage range of an input, read by SDO.
 * Errors: as ecaiSetVoltRangeMode, with RAVO_ERR_SDO_WRITE also for the failed read.
 */
RAVO_API int32_t ecaiGetVoltRangeMode(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the number of analog outputs. */
RAVO_API uint32_t ecaoGetNumChannels(int32_t netId, int32_t* pErr);

/* Result: the index, from 1, of the slave that has this analog output. */
RAVO_API uint32_t ecaoGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the station address of the slave that has this analog output. */
RAVO_API uint32_t ecaoGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr);

/*
 * Writes a raw value. Only its low bits are kept: one that does not fit the channel wraps.
 * Result: a flag.
 */
RAVO_API uint8_t ecaoSetChanVal_I(int32_t netId, uint32_t chan, int32_t raw, int32_t* pErr);

/*
 * Writes a value in the channel's own range. One beyond the range gives the range's end.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `value` is not finite.
 */
RAVO_API uint8_t ecaoSetChanVal_F(int32_t netId, uint32_t chan, double value, int32_t* pErr);

/*
 * Writes a value in the range from `min` to `max`. One beyond the range gives the range's end.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when a number is not finite; RAVO_ERR_CHANNEL_RANGE when the bounds are equal.
 */
RAVO_API uint8_t ecaoSetChanVal_FS(int32_t netId, uint32_t chan, double value, double min, double max,
                                   int32_t* pErr);

/* Result: the bits of an output in the output image, without its sign: -1 in 16 bits reads 65535. */
RAVO_API uint32_t ecaoGetOutValue_I(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the value of an output in the output image, in the channel's own range. */
RAVO_API double ecaoGetOutValue_F(int32_t netId, uint32_t chan, int32_t* pErr);

/* Result: the value of an output in the output image, in the range from `min` to `max`. */
RAVO_API double ecaoGetOutValue_FS(int32_t netId, uint32_t chan, double min, double max, int32_t* pErr);

/*
 * Sets the voltage range of an output by SDO; `mode` is the module's own number for it. Only for the
 * maker's module of kind 16. The range by which _F values are scaled does not follow.
 * Result: a flag.
 * Errors: RAVO_ERR_NOT_SUPPORTED for any other module; RAVO_ERR_SDO_WRITE; RAVO_ERR_SLAVE.
 */
RAVO_API uint8_t ecaoSetVoltRangeMode(int32_t netId, uint32_t chan, int32_t mode, int32_t* pErr);

/*
 * Result: the voltage range of an output, read by SDO.
 * Errors: as ecaoSetVoltRangeMode, with RAVO_ERR_SDO_WRITE also for the failed read.
 */
RAVO_API int32_t ecaoGetVoltRangeMode(int32_t netId, uint32_t chan, int32_t* pErr);

/* ---- Axes: ecm --------------------------------------------------------------------------------------- */

/*
 * Errors of the motion core. Those from RAVO_ERR_POS_SOFT_LIMIT to RAVO_ERR_SERVO_OFF, and
 * RAVO_ERR_SERVO_IN_MOTION, are stop reasons: the axis reports one in place of its motion state until the
 * next start, stop, servo command or alarm reset.
 */
enum
{
    RAVO_ERR_ALARM = -1010,            /* the drive is in a fault */
    RAVO_ERR_MOVING = -1020,           /* a start while the motion state is above RAVO_STATE_STOP */
    RAVO_ERR_NO_JOB = -20041,          /* no memory for the motion */
    RAVO_ERR_COMMAND_TIMEOUT = -20210, /* a queued command was not done within 3 s */
    RAVO_ERR_COMMAND_CODE = -20220,    /* the motion core has no such command */
    RAVO_ERR_NO_DRIVE = -20250,        /* the axis has no drive */
    RAVO_ERR_DRIVE_NOT_READY = -20280, /* the drive is not in OP or, for servo on, is in a fault */
    RAVO_ERR_PARAMETER = -21010,       /* an unknown property, or values with which the axis cannot run */
    RAVO_ERR_NO_AXIS_RECORD = -21011,  /* the axis number is 64 or more */
    RAVO_ERR_POS_SOFT_LIMIT = -21050,  /* the command position passed the positive soft limit */
    RAVO_ERR_NEG_SOFT_LIMIT = -21051,  /* or the negative one */
    RAVO_ERR_POS_LIMIT = -21052,       /* the drive's count rose while its positive limit switch was on */
    RAVO_ERR_NEG_LIMIT = -21053,       /* or fell while its negative one was on */
    RAVO_ERR_DRIVE_FAULT = -21054,     /* the drive reported a fault */
    RAVO_ERR_DRIVE_NOT_IN_OP = -21055, /* the drive or the network left OP, or a cycle's data was lost */
    RAVO_ERR_OTHER_AXIS = -21056,      /* an axis that follows this one was stopped */
    RAVO_ERR_SERVO_OFF = -21057,       /* the axis was to move while its drive was not enabled */
    RAVO_ERR_AXIS_BUSY = -21060,       /* not possible while the axis moves */
    RAVO_ERR_SERVO_IN_MOTION = -21063, /* servo on or off during a motion; a motion that a servo on ended */
    RAVO_ERR_NOT_MAPPED = -21150       /* the drive's process data lacks an object that this needs */
};

/* Motion states. */
enum
{
    RAVO_STATE_STOP = 0,
    RAVO_STATE_ACCEL = 1,
    RAVO_STATE_WORK_SPEED = 2,
    RAVO_STATE_DECEL = 3,
    RAVO_STATE_WAIT_INP = 5,    /* the motion has ended and the drive is not yet in position */
    RAVO_STATE_HOME_IDLE = 10,  /* reserved */
    RAVO_STATE_FOLLOWER = 13,   /* geared to a master */
    RAVO_STATE_WAITING = 14,    /* a start was accepted, or waits for another axis */
    RAVO_STATE_POST_MOVE = 15,  /* reserved */
    RAVO_STATE_HELD = 16,       /* reserved */
    RAVO_STATE_TORQUE = 17,     /* in torque mode */
    RAVO_STATE_TORQUE_RUN = 18, /* reserved */
    RAVO_STATE_VELOCITY = 21    /* in velocity mode */
};

/* The cyclic synchronous modes of operation of CiA 402. */
enum
{
    RAVO_OPER_MODE_POSITION = 8, /* the default */
    RAVO_OPER_MODE_VELOCITY = 9,
    RAVO_OPER_MODE_TORQUE = 10
};

/* How the speed changes. */
enum
{
    RAVO_SPEED_CONSTANT = 0, /* in one step */
    RAVO_SPEED_TRAPEZOID = 1,
    RAVO_SPEED_S_CURVE = 2 /* the default */
};

/* The counters of an axis. The first two also select a speed. */
enum
{
    RAVO_COUNTER_COMMAND = 0,
    RAVO_COUNTER_ACTUAL = 1,
    RAVO_COUNTER_DRIVE_COMMAND = 2, /* as the drive counts, whatever the position was set to */
    RAVO_COUNTER_DRIVE_ACTUAL = 3
};

/* Machine-I/O properties. They are flags that start as 0, unless said otherwise. */
enum
{
    RAVO_MIO_DECEL_ON_LIMIT = 0,       /* decelerate at a limit switch, instead of stopping at once */
    RAVO_MIO_DECEL_ON_SOFT_LIMIT = 10, /* the same at a soft limit */
    RAVO_MIO_DECEL_ON_FAULT = 20,      /* and on a drive fault */
    RAVO_MIO_WAIT_IN_POSITION = 30,    /* a move ends with the drive's in-position signal */
    RAVO_MIO_IGNORE_SERVO_OFF = 40,    /* move with the drive not enabled; switch the servo while moving */
    RAVO_MIO_AUTO_ALARM_RESET = 50,    /* starts as 1; kept, but alarms are never reset by themselves */
    RAVO_MIO_STATUS_LAYOUT = 60,       /* reads the RAVO_LAYOUT_ of the axis's status block */
    RAVO_MIO_IGNORE_NEG_LIMIT = 70,
    RAVO_MIO_IGNORE_POS_LIMIT = 71,
    RAVO_MIO_NEG_LIMIT_INPUT = 72, /* 0: the drive's limit input; 1 to 7: that one of its general inputs */
    RAVO_MIO_POS_LIMIT_INPUT = 73
};

/* The way that an absolute move takes round a ring. */
enum
{
    RAVO_RING_NEGATIVE = 0,
    RAVO_RING_POSITIVE = 1,
    RAVO_RING_SHORTER = 2, /* the default */
    RAVO_RING_LONGER = 3
};

/* What the other axis must do before a synchronised start runs. */
enum
{
    RAVO_SYNC_MOVING = 0,
    RAVO_SYNC_ACCEL_BEGINS = 1,
    RAVO_SYNC_ACCEL_ENDS = 2,
    RAVO_SYNC_DECEL_BEGINS = 3,
    RAVO_SYNC_DECEL_ENDS = 4,
    RAVO_SYNC_POSITION = 5
};

/* For RAVO_SYNC_POSITION: where its command position must be. 2 and 3 act like 0 and 1. */
enum
{
    RAVO_SYNC_POS_ABOVE = 0,
    RAVO_SYNC_POS_AT_OR_ABOVE = 1,
    RAVO_SYNC_POS_RISING = 4, /* at or above, while it moves in the positive direction */
    RAVO_SYNC_POS_FALLING = 5 /* at or below, while it moves in the negative direction */
};

/* Byte offsets in AxisPdoDat, the status block of an axis. It is little-endian, and need not be aligned. */
enum
{
    RAVO_STATUS_LAYOUT = 0,            /* uint16_t: bits 0-7 RAVO_LAYOUT_; 8-10 and 11-13 touch probes 1, 2 */
    RAVO_STATUS_STATE = 2,             /* int16_t: RAVO_STATE_, a stop reason, or in a fault its error code */
    RAVO_STATUS_FLAGS = 4,             /* uint16_t: RAVO_FLAG_ */
    RAVO_STATUS_INPUTS = 6,            /* uint16_t: RAVO_INPUT_ */
    RAVO_STATUS_COMMAND_POSITION = 8,  /* int32_t, counts; within the ring in ring mode */
    RAVO_STATUS_ACTUAL_POSITION = 12,  /* int32_t, likewise */
    RAVO_STATUS_COMMAND_VELOCITY = 16, /* int32_t */
    RAVO_STATUS_ACTUAL_VELOCITY = 20,  /* int32_t, object 0x606C */
    RAVO_STATUS_TORQUE = 24,           /* int16_t, object 0x6077; not in RAVO_LAYOUT_BASIC */
    RAVO_STATUS_PROBE_POSITION = 26    /* int32_t, counts; only in RAVO_LAYOUT_PROBE */
};

enum
{
    RAVO_LAYOUT_BASIC = 0,  /* 24 bytes */
    RAVO_LAYOUT_TORQUE = 1, /* 26 bytes: the drive maps its torque */
    RAVO_LAYOUT_PROBE = 2   /* 30 bytes: it maps a touch probe position */
};

/* The flags of an axis: its drive's statusword, with bits 8, 9, 14 and 15 replaced. */
enum
{
    RAVO_FLAG_READY = 0x0001,
    RAVO_FLAG_SWITCHED_ON = 0x0002,
    RAVO_FLAG_SERVO_ON = 0x0004,
    RAVO_FLAG_FAULT = 0x0008,
    RAVO_FLAG_WARNING = 0x0080,
    RAVO_FLAG_STOP_REASON = 0x0100, /* the state is a stop reason; means nothing in a fault */
    RAVO_FLAG_HOMING = 0x4000       /* reserved */
};

/* The inputs of an axis. */
enum
{
    RAVO_INPUT_NEG_LIMIT = 0x0001,
    RAVO_INPUT_POS_LIMIT = 0x0002,
    RAVO_INPUT_HOME = 0x0004,
    RAVO_INPUT_IN_POSITION = 0x0008,
    RAVO_INPUT_GENERAL = 0x7FF0, /* the drive's general inputs, the first in bit 4 */
    RAVO_INPUT_AUX = 0x8000
};

/* How ecmSxMot_Stop stops. */
enum
{
    RAVO_STOP_IMMEDIATE = 0,
    RAVO_STOP_DECELERATE = 1
};

/*
 * The scan makes an axis of every slave whose process data holds a controlword and a statusword. Its number
 * is the low byte of the slave's station alias minus 1, and must lie from 0 to 63. Every scan gives all axes
 * their default settings. From the first command that writes to a drive until the next scan, that slave's
 * outputs belong to the library, and the shared memory no longer replaces them.
 *
 * Distances and positions are in the axis's distance unit, which starts as one count of the drive. The speeds
 * of a pattern are in that unit per second, its rates per second squared. A double that is not finite gives
 * RAVO_ERR_ARGUMENT, here and not listed again. Pointers for answers may be null.
 *
 * A result called an index is the number of the command, from 1 to 65535, and 0 on failure. Most commands are
 * done when the call returns. Servo on, an alarm reset and the start of a motion are only accepted by then:
 * ecNet_IsCmdIdxCompt tells when they are over, and the axis's flags and state tell how they went.
 */

/*
 * Stores the axis numbers of the first `BufLen` drives of the network, sorted, in `AxisListBuf`, which may be
 * null. A drive whose alias gives no usable number is listed too.
 * Result: the number of drives, which may be more than were stored.
 */
RAVO_API uint32_t ecmGn_GetAxisList(int32_t netId, uint8_t* AxisListBuf, uint8_t BufLen, int32_t* pErr);

/* Result: the position in the network, from 1, of the slave that the axis moves; -1 on failure. */
RAVO_API int32_t ecmGn_AxisToSlaveIndex(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Result: 0 while the command with this index is still queued, else 1. The error is then the one with which
 * a queued command ended, such as RAVO_ERR_COMMAND_TIMEOUT, and 0 for one that succeeded or was done at once.
 * A queued command taken back before it was done has failed: a servo on by a servo off with
 * RAVO_ERR_SERVO_OFF, a start by a stop or a change to velocity or torque mode with RAVO_ERR_MOVING, and any
 * by a scan or an unload with RAVO_ERR_DRIVE_NOT_IN_OP. Of the commands that failed, the last 64 are
 * remembered.
 */
RAVO_API uint8_t ecNet_IsCmdIdxCompt(int32_t netId, uint32_t CmdIdx, int32_t* pErr);

/*
 * Sets how long a cycle waits for its frames, until the next scan. The next cycle brings the value into the
 * range from 1,000,000 to 10,000,000 microseconds.
 * Result: a flag.
 */
RAVO_API uint8_t ecNet_SetPdoTimeout(int32_t netId, uint32_t PdoTimeoutUs, int32_t* pErr);

/* Result: that time-out in microseconds. */
RAVO_API uint32_t ecNet_GetPdoTimeout(int32_t netId, int32_t* pErr);

/* ---- Switching and moving an axis: ecmSxCtl_, ecmSxMot_ ---------------------------------------------- */

/*
 * Switches the servo on, unless the low byte of `IsOn` is 0. That takes some 30 ms and makes the command
 * position follow the shaft, so the drive does not jump; wait for RAVO_FLAG_SERVO_ON before moving. A drive
 * whose operation is not enabled within 3 s is given up: the on ends with RAVO_ERR_COMMAND_TIMEOUT, and the
 * drive is told to switch off again. Off is done at once, and takes back an on that is still queued.
 * Where RAVO_MIO_IGNORE_SERVO_OFF allows an on during a motion in position mode, a motion whose command it
 * moves to the shaft could no longer reach its target: it ends there at once, with the stop reason
 * RAVO_ERR_SERVO_IN_MOTION.
 * Result: an index.
 * Errors: RAVO_ERR_DRIVE_NOT_READY, for on also while any slave misses the cycle; RAVO_ERR_SERVO_IN_MOTION;
 * RAVO_ERR_NOT_MAPPED for on in position mode without a target and an actual position in the process data.
 */
RAVO_API uint32_t ecmSxCtl_SetSvon(int32_t netId, uint32_t Axis, int32_t IsOn, int32_t* pErr);

/*
 * Clears the axis's stop reason. If the drive shows a fault or a warning, it also switches the servo off and
 * resets the drive, which takes up to 200 ms; RAVO_FLAG_FAULT then tells whether that helped.
 * Result: an index.
 * Errors: RAVO_ERR_DRIVE_NOT_READY.
 */
RAVO_API uint32_t ecmSxCtl_ResetAlm(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * These three start a motion with the speed pattern and speed ratio of this moment, and return at once: a jog
 * that runs until it is stopped, positive for `Dir` from 1 to 32767 and negative for 0 to -32768; a move by a
 * distance; a move to a position. The motion state is not RAVO_STATE_STOP from then until the motion is over.
 * Result: an index.
 * Errors: RAVO_ERR_MOVING; RAVO_ERR_PARAMETER when the pattern has no positive work speed, or a negative
 * speed or rate; RAVO_ERR_NOT_MAPPED without a target position and an actual position in the process data.
 */
RAVO_API uint32_t ecmSxMot_VMoveStart(int32_t netId, uint32_t Axis, int32_t Dir, int32_t* pErr);
RAVO_API uint32_t ecmSxMot_MoveStart(int32_t netId, uint32_t Axis, double Distance, int32_t* pErr);
RAVO_API uint32_t ecmSxMot_MoveToStart(int32_t netId, uint32_t Axis, double Position, int32_t* pErr);

/*
 * The same two moves, but the call waits, without a time limit, until the move is over. The command position
 * then reads the target, unless another thread has stopped the axis, which is no error.
 * Result: a flag.
 * Errors: those of ecmSxMot_MoveStart; the stop reason that ended the move; RAVO_ERR_ALARM;
 * RAVO_ERR_DRIVE_NOT_IN_OP also for a scan or an unload; RAVO_ERR_AXIS_BUSY when a change of the mode of
 * operation ended the move; RAVO_ERR_COMMAND_TIMEOUT or RAVO_ERR_NO_JOB when it could not begin.
 */
RAVO_API uint8_t ecmSxMot_Move(int32_t netId, uint32_t Axis, double Distance, int32_t* pErr);
RAVO_API uint8_t ecmSxMot_MoveTo(int32_t netId, uint32_t Axis, double Position, int32_t* pErr);

/*
 * Stops a jog or a move, also one that has not begun yet, and clears the stop reason. The low byte of
 * `StopMode` is one of RAVO_STOP_. In velocity or torque mode it zeroes that target; a follower goes on
 * following. With `IsWaitDone` the call waits until the axis rests, except in those three cases.
 * Result: an index.
 * Errors, only when it waits: a new stop reason; RAVO_ERR_ALARM.
 */
RAVO_API uint32_t ecmSxMot_Stop(int32_t netId, uint32_t Axis, int32_t StopMode, int32_t IsWaitDone,
                                int32_t* pErr);

/* ---- The status of an axis: ecmSxSt_ ----------------------------------------------------------------- */

/*
 * Makes the present position read this many counts, or distance units. The drive does not move, and a move
 * under way keeps the distance that it has left.
 * Result: an index.
 * Errors: RAVO_ERR_ARGUMENT for a position whose counts do not fit in 32 bits.
 */
RAVO_API uint32_t ecmSxSt_SetCount(int32_t netId, uint32_t Axis, int32_t Count, int32_t* pErr);
RAVO_API uint32_t ecmSxSt_SetPosition(int32_t netId, uint32_t Axis, double Position, int32_t* pErr);

/*
 * Result: the low 32 bits of one of the RAVO_COUNTER_ counters, in counts or in distance units; 0 for any
 * other `CntType`.
 * Errors: RAVO_ERR_NOT_MAPPED when the process data lacks the drive's own counter.
 */
RAVO_API int32_t ecmSxSt_GetCount(int32_t netId, uint32_t Axis, int32_t CntType, int32_t* pErr);
RAVO_API double ecmSxSt_GetPosition(int32_t netId, uint32_t Axis, int32_t CntType, int32_t* pErr);

/*
 * Result: for RAVO_COUNTER_COMMAND the commanded speed, in the unit of the speed pattern; for any other
 * `SpdType` the speed that the drive reports, divided by the speed unit.
 */
RAVO_API double ecmSxSt_GetCurSpeed(int32_t netId, uint32_t Axis, int32_t SpdType, int32_t* pErr);

/*
 * Result: the drive's torque, in percent of its rated torque.
 * Errors: RAVO_ERR_NOT_MAPPED.
 */
RAVO_API double ecmSxSt_GetCurTorque(int32_t netId, uint32_t Axis, int32_t* pErr);

/* Result: the RAVO_FLAG_ bits. */
RAVO_API uint16_t ecmSxSt_GetFlags(int32_t netId, uint32_t Axis, int32_t* pErr);

/* Result: the RAVO_INPUT_ bits. */
RAVO_API uint16_t ecmSxSt_GetDI(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Result: one of RAVO_STATE_, a stop reason, or RAVO_ERR_ALARM while the drive reports a fault. Only in that
 * last case is `pErr` written, with the drive's error code. A bad network or axis reads 0.
 */
RAVO_API int32_t ecmSxSt_GetMotState(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Result: 1 while the axis's slave answers. `pSlvState` gets its AL state. For an axis that does not exist it
 * gets -1 and the result is 0, which is no error.
 */
RAVO_API uint8_t ecmSxSt_IsConnected(int32_t netId, uint32_t Axis, int32_t* pSlvState, int32_t* pErr);

/*
 * Result: the address of the axis's status block (see RAVO_STATUS_LAYOUT), which the library owns and
 * rewrites every cycle. After another scan the block may lie elsewhere. `Reserved` is not used.
 */
RAVO_API void* ecmSxSt_GetInPDOPtr(int32_t netId, uint32_t Axis, uint32_t Reserved, int32_t* pErr);

/* ---- The settings of an axis: ecmSxCfg_ -------------------------------------------------------------- */

/*
 * Sets the counts per distance unit, or per speed unit; both start as 1 and may be negative. The drive does
 * not move. Other settings keep their numbers, and so change their meaning.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT below 1e-10 in magnitude; RAVO_ERR_AXIS_BUSY while the axis, or its master, does
 * not rest, also with RAVO_MIO_IGNORE_SERVO_OFF and the servo off.
 */
RAVO_API uint8_t ecmSxCfg_SetUnitDist(int32_t netId, uint32_t Axis, double UnitDist, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_SetUnitSpeed(int32_t netId, uint32_t Axis, double UnitSpeed, int32_t* pErr);

/* Result: the unit. On failure 1.0 for the distance and 0.0 for the speed. */
RAVO_API double ecmSxCfg_GetUnitDist(int32_t netId, uint32_t Axis, int32_t* pErr);
RAVO_API double ecmSxCfg_GetUnitSpeed(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Sets one of the RAVO_MIO_ properties; a flag takes bit 0 of `PropVal`. An unknown property is ignored.
 * Result: an index.
 */
RAVO_API uint32_t ecmSxCfg_SetMioProp(int32_t netId, uint32_t Axis, uint32_t PropId, int32_t PropVal,
                                      int32_t* pErr);

/*
 * Result: the property's value.
 * Errors: RAVO_ERR_PARAMETER for an unknown property.
 */
RAVO_API int32_t ecmSxCfg_GetMioProp(int32_t netId, uint32_t Axis, uint32_t PropId, int32_t* pErr);

/*
 * Sets the drive's mode of operation, one of RAVO_OPER_MODE_. Velocity and torque mode begin with a target of
 * 0 and end any motion or gearing; position mode begins where the shaft stands.
 * Result: a flag.
 * Errors: RAVO_ERR_NOT_MAPPED when the process data lacks the mode.
 */
RAVO_API uint8_t ecmSxCfg_SetOperMode(int32_t netId, uint32_t Axis, uint32_t OperMode, int32_t* pErr);

/* Result: the mode last set, not the one that the drive reports. */
RAVO_API uint32_t ecmSxCfg_GetOperMode(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Sets the pattern of the jogs and moves started from now on, and clears the stop reason. The speed goes from
 * `VIni` to `VWork` at the rate `Acc`, and from there to `VEnd` at the rate `Dec`; a rate of 0 is a step.
 * `SpdMode` is one of RAVO_SPEED_. The default is an S-curve from 0 to 100,000 and back at 400,000.
 * Result: an index.
 * Errors: RAVO_ERR_ARGUMENT for an unknown `SpdMode`.
 */
RAVO_API uint32_t ecmSxCfg_SetSpeedPatt(int32_t netId, uint32_t Axis, uint32_t SpdMode, double VIni,
                                        double VEnd, double VWork, double Acc, double Dec, int32_t* pErr);

/*
 * The same, with the two ramps given in seconds; less than 0.0001 is a step. `SpdMode` is not checked.
 * Result: an index.
 */
RAVO_API uint32_t ecmSxCfg_SetSpeedPatt_Time(int32_t netId, uint32_t Axis, uint32_t SpdMode, double VIni,
                                             double VEnd, double VWork, double AccTime, double DecTime,
                                             int32_t* pErr);

/*
 * Reads the pattern in either form, however it was set.
 * Result: a flag.
 */
RAVO_API uint8_t ecmSxCfg_GetSpeedPatt(int32_t netId, uint32_t Axis, uint32_t* SpdMode, double* VIni,
                                       double* VEnd, double* VWork, double* Acc, double* Dec, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_GetSpeedPatt_Time(int32_t netId, uint32_t Axis, uint32_t* SpdMode, double* VIni,
                                            double* VEnd, double* VWork, double* AccTime, double* DecTime,
                                            int32_t* pErr);

/*
 * Sets the factor, at first 1, by which every later start multiplies the work speed. It is kept to six
 * decimals in single precision, as are the jerk ratio and the minimum times below.
 * Result: an index.
 * Errors: RAVO_ERR_ARGUMENT for 0.0001 or less.
 */
RAVO_API uint32_t ecmSxCfg_SetSpeedRatio(int32_t netId, uint32_t Axis, double SpeedRatio, int32_t* pErr);

/* Result: the speed ratio. */
RAVO_API double ecmSxCfg_GetSpeedRatio(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Sets and reads the shortest ramps of a move, in seconds (at first 0.02), and the speed up to which they do
 * not apply (in speed units; at first 1000 counts per second).
 * Result: a flag.
 */
RAVO_API uint8_t ecmSxCfg_SetMinAccDecTime(int32_t netId, uint32_t Axis, double MinAccTime, double MinDecTime,
                                           double LowLimitVel, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_GetMinAccDecTime(int32_t netId, uint32_t Axis, double* MinAccTime,
                                           double* MinDecTime, double* LowLimitVel, int32_t* pErr);

/*
 * Sets the share of an S-curve ramp in which the acceleration changes, at first 0.66, and clears the stop
 * reason.
 * Result: an index.
 * Errors: RAVO_ERR_ARGUMENT outside 0 to 1.
 */
RAVO_API uint32_t ecmSxCfg_SetJerkRatio(int32_t netId, uint32_t Axis, double JerkRatio, int32_t* pErr);

/* Result: the jerk ratio. */
RAVO_API double ecmSxCfg_GetJerkRatio(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Sets and reads the library's own in-position check, at first off. While bit 0 of `IsEnable` is set, a
 * motion is over only when the actual position is within `InpRange` of the command, or 5 s after its start.
 * Result: a flag.
 */
RAVO_API uint8_t ecmSxCfg_SetMastInp(int32_t netId, uint32_t Axis, uint8_t IsEnable, double InpRange,
                                     int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_GetMastInp(int32_t netId, uint32_t Axis, uint8_t* IsEnable, double* InpRange,
                                     int32_t* pErr);

/*
 * Says what a synchronised start waits for: that `SyncAxis` does what `SyncType` (RAVO_SYNC_) names. For
 * RAVO_SYNC_POSITION, `PosSyncMethod` (RAVO_SYNC_POS_) compares its command position with `SyncPosition`.
 * Result: an index.
 * Errors: RAVO_ERR_AXIS also for `SyncAxis`; RAVO_ERR_ARGUMENT for a type or a method above 5.
 */
RAVO_API uint32_t ecmSxCfg_SetSyncOtherEnv(int32_t netId, uint32_t Axis, uint32_t SyncAxis, uint32_t SyncType,
                                           uint32_t PosSyncMethod, double SyncPosition, int32_t* pErr);

/*
 * Reads those four.
 * Result: a flag.
 */
RAVO_API uint8_t ecmSxCfg_GetSyncOtherEnv(int32_t netId, uint32_t Axis, uint32_t* SyncAxis,
                                          uint32_t* SyncType, uint32_t* PosSyncMethod, double* SyncPosition,
                                          int32_t* pErr);

/*
 * While `IsEnable` is not 0, the axis's starts wait in RAVO_STATE_WAITING for that condition. With
 * `IsOneShot` the setting switches itself off when the condition is first met. Switching it off starts
 * nothing: a motion that waits already goes on waiting until ecmSxMot_Stop ends it.
 * Result: an index.
 */
RAVO_API uint32_t ecmSxCfg_SetSyncOtherEnable(int32_t netId, uint32_t Axis, uint8_t IsEnable,
                                              uint8_t IsOneShot, int32_t* pErr);

/*
 * Reads those two.
 * Result: a flag.
 */
RAVO_API uint8_t ecmSxCfg_GetSyncOtherEnable(int32_t netId, uint32_t Axis, uint8_t* IsEnable,
                                             uint8_t* IsOneShot, int32_t* pErr);

/*
 * Sets and reads the soft limits, at first off. While the low byte of `IsEnable` is not 0, an axis whose
 * command position passes one is stopped: at once, or decelerating if bit 0 of `IsDecelStop` is set.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `PosLimit` lies below `NegLimit`.
 */
RAVO_API uint8_t ecmSxCfg_SetSoftLimit(int32_t netId, uint32_t Axis, int32_t IsEnable, double NegLimit,
                                       double PosLimit, int32_t IsDecelStop, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_GetSoftLimit(int32_t netId, uint32_t Axis, uint32_t* IsEnable, double* NegLimit,
                                       double* PosLimit, uint32_t* IsDecelStop, int32_t* pErr);

/*
 * Ring mode, at first off, is for an axis that turns without end: its positions read from 0 up to `PosRange`
 * (at first 100,000), and a move to a position goes the way round that `DirMode` (RAVO_RING_) says. A
 * position outside the ring adds turns only in a direction that the mode fixes, and is folded otherwise.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT for a range of 0 or less, or an unknown mode.
 */
RAVO_API uint8_t ecmSxCfg_Ring_SetEnable(int32_t netId, uint32_t Axis, uint8_t IsEnable, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_Ring_SetPosRange(int32_t netId, uint32_t Axis, double PosRange, int32_t* pErr);
RAVO_API uint8_t ecmSxCfg_Ring_SetDirMode(int32_t netId, uint32_t Axis, int32_t DirMode, int32_t* pErr);

/* Result: that setting. */
RAVO_API uint8_t ecmSxCfg_Ring_GetEnable(int32_t netId, uint32_t Axis, int32_t* pErr);
RAVO_API double ecmSxCfg_Ring_GetPosRange(int32_t netId, uint32_t Axis, int32_t* pErr);
RAVO_API uint32_t ecmSxCfg_Ring_GetDirMode(int32_t netId, uint32_t Axis, int32_t* pErr);

/* ---- Gearing: ecmMsCfg_, ecmMsCtl_, ecmMsSt_ --------------------------------------------------------- */

/*
 * Names the master of `SlaveAxis`, and the distance that it is to go for each distance unit of the master's
 * command position. The ratio is kept in single precision. Clears the stop reason.
 * Result: a flag.
 * Errors: RAVO_ERR_AXIS also for `MasterAxis`; RAVO_ERR_ARGUMENT for a ratio below 1e-7 in magnitude.
 */
RAVO_API uint8_t ecmMsCfg_SetSlvEnv(int32_t netId, uint32_t SlaveAxis, uint32_t MasterAxis, double PosRatio,
                                    int32_t* pErr);

/*
 * Reads those two.
 * Result: a flag.
 */
RAVO_API uint8_t ecmMsCfg_GetSlvEnv(int32_t netId, uint32_t Axis, uint32_t* MasterAxis, double* PosRatio,
                                    int32_t* pErr);

/*
 * Makes the axis follow its master from where it stands. Whatever stops it then stops the master too, with
 * RAVO_ERR_OTHER_AXIS.
 * Result: a flag.
 * Errors: RAVO_ERR_AXIS_BUSY during a jog or a move; RAVO_ERR_NOT_MAPPED.
 */
RAVO_API uint8_t ecmMsCtl_StartSlv(int32_t netId, uint32_t Axis, int32_t* pErr);

/*
 * Ends the following at once, without a deceleration.
 * Result: a flag.
 */
RAVO_API uint8_t ecmMsCtl_StopSlv(int32_t netId, uint32_t Axis, int32_t* pErr);

/* Result: 1 while the motion state is RAVO_STATE_FOLLOWER; so 0 also while a follower has a stop reason. */
RAVO_API uint8_t ecmMsSt_IsSlvStarted(int32_t netId, uint32_t Axis, int32_t* pErr);

/* ---- Call trace: ecDlog_ ----------------------------------------------------------------------------- */

/*
 * Calls are traced with their arguments and results. The settings are read when the library is loaded, from
 * the section [DEBUG LOGGING] of RavoEcatLibCfg.ini in the Windows directory (on Linux in ravoecat under
 * $XDG_CONFIG_HOME or ~/.config); a missing file is made, with the trace off. Beside the three settings below
 * it has ErrLogType (also write calls above the level that fail: 0 none, 1 commands, 2 all), Include (names
 * of functions to trace above the level) and Exclude (names to leave out), both with commas between the
 * names.
 */

/* Where the trace goes. */
enum
{
    RAVO_LOG_FILE = 0,     /* a file per day, named after the log file path */
    RAVO_LOG_DEBUGGER = 1, /* the debugger output; standard error on Linux */
    RAVO_LOG_VIEWER = 2    /* the pipe of a log-viewer program */
};

/* How much is traced. Each level includes those below it. */
enum
{
    RAVO_LOG_LEVEL_OFF = 0,
    RAVO_LOG_LEVEL_ERRORS = 1,   /* the process data of every cycle, and failures as ErrLogType asks */
    RAVO_LOG_LEVEL_COMMANDS = 2, /* most setters and commands */
    RAVO_LOG_LEVEL_GETTERS = 3,  /* most getters */
    RAVO_LOG_LEVEL_ALL = 4       /* process-data and status accessors too */
};

/*
 * Names the daily log file, until the library is unloaded: d:\logs\trace.txt gives d:\logs\trace_201020.txt
 * on 20 October 2020. Missing directories are made. A path that lacks a directory, or a dot in its name, is
 * accepted but writes nothing. On Linux "/" separates too, and a drive stands for the directory of the
 * configuration file.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when the path is null, empty or longer than 259 characters.
 */
RAVO_API uint8_t ecDlog_SetFilePath(const char* szLogFilePath, int32_t* pErr);

/*
 * Copies the log file path, zero-terminated, into a buffer of `BufLen` bytes; 260 always suffice.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when the buffer is null or too small. It then holds as much as fits.
 */
RAVO_API uint8_t ecDlog_GetFilePath(char* pszLogFilePath, int32_t BufLen, int32_t* pErr);

/*
 * Chooses where the trace goes, until the library is unloaded. The configuration file is not changed.
 * A viewer serves the pipe \\.\pipe\RavoECAT_LogViewer (on Linux the stream socket RavoECAT_LogViewer in
 * $XDG_RUNTIME_DIR, else beside the configuration file), reads zero-terminated texts and answers each with
 * one byte within a second. Until one is found, texts are dropped and closing does not unload the library.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `LogType` is none of the RAVO_LOG_ sinks.
 */
RAVO_API uint8_t ecDlog_SetLogType(int32_t LogType, int32_t* pErr);

/* Result: one of the RAVO_LOG_ sinks, or another number from the configuration file, which writes nothing. */
RAVO_API int32_t ecDlog_GetLogType(void);

/*
 * Chooses how much is traced, until the library is unloaded. The configuration file is not changed.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `LogLevel` is none of the RAVO_LOG_LEVEL_ levels.
 */
RAVO_API uint8_t ecDlog_SetLogLevel(int32_t LogLevel, int32_t* pErr);

/* Result: one of the RAVO_LOG_LEVEL_ levels, or a higher number from the configuration file. */
RAVO_API int32_t ecDlog_GetLogLevel(void);

#ifdef __cplusplus
}
#endif

#endif /* RAVOSWECATENGINE_H */
