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
    RAVO_ERR_SLAVE = -25,          /* no such slave, or its network is not the one that runs */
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

/* ---- Digital channels: ecdi, ecdo -------------------------------------------------------------------- */

/* ---- Analog channels: ecai, ecao --------------------------------------------------------------------- */

/* ---- Axes: ecm --------------------------------------------------------------------------------------- */

/* ---- Call trace: ecDlog_ ----------------------------------------------------------------------------- */

/* Where the trace goes. */
enum
{
    RAVO_LOG_FILE = 0,     /* a file per day, named after the log file path */
    RAVO_LOG_DEBUGGER = 1, /* the debugger output; standard error on Linux */
    RAVO_LOG_VIEWER = 2    /* the pipe of a log-viewer program */
};

/*
 * Chooses where the trace goes, until the library is unloaded. The configuration file is not changed.
 * Result: a flag.
 * Errors: RAVO_ERR_ARGUMENT when `LogType` is none of the RAVO_LOG_ sinks.
 */
RAVO_API uint8_t ecDlog_SetLogType(int32_t LogType, int32_t* pErr);

#ifdef __cplusplus
}
#endif

#endif /* RAVOSWECATENGINE_H */
